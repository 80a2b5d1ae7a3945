// The span of a token sequence taken as a whole.
#pragma once

#include "syntax/token.h"

namespace qv {

// The first token's span joined with the last token's (for a group, the
// whole group's span); the call-site span for an empty sequence.
inline Span joined_span(const TokenStream& tokens) {
    if (tokens.empty()) return Span::call_site();
    return join_spans(tokens[0].span(), tokens[tokens.size() - 1].span());
}

}  // namespace qv
