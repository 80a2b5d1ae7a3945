// Helpers shared by the .cpp files of the type, pattern and item parsers.
// Not part of the tree's interface.
#pragma once

#include "syntax/tree_types.h"

namespace qv::detail {

// A single-character punctuation token (the parse stream reads sequences).
Result<Punct> parse_punct1(ParseStream& s, char ch);
std::optional<Punct> parse_optional_punct1(ParseStream& s, char ch);
// `ch` alone or joint with a next character that does not make it another
// operator: the `=` of `= T` but not of `==` or `=>`.
bool peek_punct1(const ParseStream& s, char ch);

// Whether the token after the next one is `chars` / an identifier `word`.
bool peek2_punct(const ParseStream& s, std::string_view chars);
bool peek2_keyword(const ParseStream& s, std::string_view word);

// A keyword or identifier token that counts as the given word.
std::optional<Ident> parse_optional_keyword(ParseStream& s, std::string_view word);

// Expressions that the types and patterns hold, built through the expression
// part: const generic arguments (`3`, `-3`, `{ N }`, `true`, a path for const
// parameter defaults), pattern literals and range bounds.
Result<Box<ParsedExpression>> parse_const_argument_expression(ParseStream& s);
Result<Box<ParsedExpression>> parse_pattern_literal_expression(ParseStream& s);
Box<ParsedExpression> make_path_expression(std::optional<QSelf> qself, ParsedPath path);
Result<Box<ParsedExpression>> parse_expression_boxed(ParseStream& s);
Result<Box<ParsedBlock>> parse_block_boxed(ParseStream& s);

// Whether the next token can start a type.
bool peek_type_start(const ParseStream& s);
// Whether the next tokens are a literal pattern start (`1`, `-1`, `"s"`, `true`).
bool peek_literal_start(const ParseStream& s);

// Path segments and arguments.
Result<ParsedPath> parse_path_after_leading(ParseStream& s, PathStyle style, std::optional<PunctToken> leading);
Result<ParsedTypePath> parse_qualified_path_rest(ParseStream& s, PathStyle style);

// Reads an ABI (`extern "C"`) if `extern` is next.
Result<std::optional<Abi>> parse_optional_abi(ParseStream& s);
Result<TraitBound> parse_trait_bound(ParseStream& s);
Result<Punctuated<TypeParamBound>> parse_bounds(ParseStream& s, bool allow_plus);
Result<Punctuated<Lifetime>> parse_lifetime_bounds(ParseStream& s);

void print_path_with_qself(const std::optional<QSelf>& qself, const ParsedPath& path, TokenStream& out);
void print_bounds(const Punctuated<TypeParamBound>& bounds, TokenStream& out);

}  // namespace qv::detail
