// SyntaxError: one or more messages, each tied to a span. The error value of
// every parse step; rendered into the output as `compile_error!` invocations.
#pragma once

#include <string>
#include <vector>

#include "syntax/token.h"

namespace qv {

struct ErrorMessage {
    std::string message;
    Span span;
};

class SyntaxError {
public:
    SyntaxError(Span span, std::string message);

    // The display text: the first message.
    const std::string& message() const { return messages_.front().message; }
    // The span of the first message.
    Span span() const { return messages_.front().span; }
    const std::vector<ErrorMessage>& messages() const { return messages_; }

    // Appends the other error's messages after this error's.
    void combine(SyntaxError other);

    // One `::core::compile_error! { "message" }` per message, every token of
    // an invocation at that message's span.
    TokenStream to_compile_error() const;

private:
    std::vector<ErrorMessage> messages_;
};

}  // namespace qv
