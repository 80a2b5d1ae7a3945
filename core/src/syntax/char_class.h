// Character classes of Rust's lexical grammar.
#pragma once

namespace qv {

// Pattern_White_Space: the ASCII blanks, NEL, the directional marks, and the
// line and paragraph separators.
bool is_rust_whitespace(char32_t c);

// Identifier characters: ASCII letters, digits (not at the start) and `_`;
// beyond ASCII, an approximation of XID_Start / XID_Continue that takes every
// code point except whitespace, controls, and the punctuation, symbol,
// emoji and private-use blocks.
bool is_ident_start(char32_t c);
bool is_ident_continue(char32_t c);

// The characters that make up punctuation tokens (`'` is not among them: in
// source text it always starts a lifetime or a character literal).
bool is_punct_char(char c);

}  // namespace qv
