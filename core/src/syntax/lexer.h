// Rust source text to tokens, as the compiler's lexer would deliver them to a
// procedural macro: comments dropped, doc comments turned into `#[doc = ".."]`
// and `#![doc = ".."]` attributes, multi-character punctuation as joint single
// characters, lifetimes as a joint `'` followed by an identifier.
//
// The lexical grammar is that of the 2021 edition: an identifier directly
// followed by `#`, `"` or `'` is an unknown prefix (an error, except the
// literal prefixes `b`, `c`, `r`, `br`, `cr`); C strings and raw lifetimes
// are tokens; `##` and `#"..."` are separate tokens. Non-ASCII identifier
// characters follow an approximation of XID_Start / XID_Continue and are not
// NFC-normalized.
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
