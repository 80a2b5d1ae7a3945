// The body that takes the place of a function's body (or of an async
// block's) so that each run of it is covered by a span: created and entered
// when its level is enabled (synchronous), or attached to the future
// (`async`); on request with an event for an error result and one for the
// returned value.
#pragma once

#include <string_view>

#include "attr/level.h"
#include "syntax/token.h"
#include "syntax/tree_fwd.h"

namespace qv {

struct ArgumentRecord;

// The body as tokens: one braced group.
TokenStream emit_instrumented_body(const TokenStream& body, const Punctuated<ParsedParameter>& parameters,
                                   bool is_async, ArgumentRecord record, std::string_view name_text,
                                   const ParsedTypePath* self_type);

// The body as a parsed block; the same output as the token form for a block
// that prints to the same tokens, except for the spans derived from it.
TokenStream emit_instrumented_body(const ParsedBlock& body, const Punctuated<ParsedParameter>& parameters,
                                   bool is_async, ArgumentRecord record, std::string_view name_text,
                                   const ParsedTypePath* self_type);

// The span's name: the `name` value as written, or a string literal of the
// function's name.
TokenStream explicit_span_name(const StringOrIdentifier& span_name);
TokenStream default_span_name(std::string_view name_text);

}  // namespace qv
