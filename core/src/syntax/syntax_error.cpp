/*
 * Keeps an error's messages in the order they were added and turns them, in that order, into macro
 * invocations.
 */
#include "syntax/syntax_error.h"

#include "syntax/quote.h"

namespace qv {

SyntaxError::SyntaxError(Span span, std::string message) {
    messages_.push_back(ErrorMessage{std::move(message), span});
}

// The parameter is a separate object, so combining an error with itself does not grow the vector
// being walked.
void SyntaxError::combine(SyntaxError other) {
    for (ErrorMessage& m : other.messages_) messages_.push_back(std::move(m));
}

TokenStream SyntaxError::to_compile_error() const {
    TokenStream out;
    for (const ErrorMessage& m : messages_) {
        TokenStream message;
        push_string_literal(message, m.message, m.span);
        push_punct(out, "::", m.span);
        push_ident(out, "core", m.span);
        push_punct(out, "::", m.span);
        push_ident(out, "compile_error", m.span);
        push_punct(out, "!", m.span);
        push_group(out, Delimiter::Brace, std::move(message), m.span);
    }
    return out;
}

}  // namespace qv
