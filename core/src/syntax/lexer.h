// Rust source text to tokens, as the compiler's lexer would deliver them to a
// procedural macro: comments dropped, doc comments turned into `#[doc = ".."]`
// and `#![doc = ".."]` attributes, multi-character punctuation as joint single
// characters, lifetimes as a joint `'` followed by an identifier.
//
// Every token gets a span with its source position (line and column, 1-based)
// and an id that is unique within the text (1 + the byte offset of the
// token's start); the opening and closing delimiters of a group get their own.
#pragma once

#include <string_view>

#include "syntax/result.h"
#include "syntax/token.h"

namespace qv {

// Bad input (an unterminated literal or comment, a stray character, an
// unbalanced delimiter) is a SyntaxError at the offending position.
Result<TokenStream> lex(std::string_view source);

}  // namespace qv
