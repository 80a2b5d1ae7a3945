// Quoting helpers: append tokens to a stream at a given span, and write
// templates as Rust text with holes.
#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

#include "syntax/token.h"

namespace qv {

void push_ident(TokenStream& out, std::string_view text, Span span = Span::call_site());
// Multi-character punctuation such as "::" or "=>" becomes joint single
// characters, the last one alone.
void push_punct(TokenStream& out, std::string_view chars, Span span = Span::call_site());
// A literal from its source text (quotes, prefixes and suffixes included).
void push_literal(TokenStream& out, std::string_view source_text, Span span = Span::call_site());
// A string literal whose value is `value`, escaped as needed.
void push_string_literal(TokenStream& out, std::string_view value, Span span = Span::call_site());
void push_group(TokenStream& out, Delimiter delimiter, TokenStream inner, Span span = Span::call_site());

// The source text of a string literal with the given value.
std::string string_literal_text(std::string_view value);

// Rust text parsed into tokens, every token at `span`. The text must lex; it is
// always the system's own text, so a failure is an internal fault (throws).
TokenStream parse_tokens(std::string_view text, Span span = Span::call_site());

struct QuoteHole {
    std::string_view name;
    const TokenStream* tokens;
};

// A template written as Rust text: every token at `span`, and every `#NAME`
// (a `#` followed by an identifier) replaced by the tokens of the hole NAME,
// which keep their own spans. `#[` and `#!` stay as they are.
TokenStream quote(std::string_view tmpl, Span span, std::initializer_list<QuoteHole> holes = {});

}  // namespace qv
