// Helpers shared by the expression and statement parsers (tree_expr.cpp,
// tree_stmt.cpp). Not part of the tree's interface.
#pragma once

#include "syntax/tree_expr.h"

namespace qv::expr_detail {

// Single-character punctuation: `ch` is next (whatever follows it).
bool peek_char(const ParseStream& s, char ch);
Result<Punct> parse_char(ParseStream& s, char ch);
std::optional<Punct> parse_optional_char(ParseStream& s, char ch);
// `:` that is not the start of `::`; `=` that is not `==` or `=>`.
bool peek_lone_colon(const ParseStream& s);
bool peek_lone_eq(const ParseStream& s);

// `'a` followed by a `:` that is not `::` (a loop or block label).
bool peek_label(const ParseStream& s);

// Whether a block-like expression starts here: a block, `unsafe {`,
// `const {`, `try {`, `if`, `match`, `loop`, `while`, `for`, or a label in
// front of a loop or block.
bool peek_block_like_start(const ParseStream& s);

// `path ! group` where the path has no generic arguments: a macro invocation
// starts here. Nothing is consumed.
bool peek_macro_call(const ParseStream& s);
// Reads the path, the `!` and the group.
Result<ParsedMacroCall> parse_macro_call(ParseStream& s);

// The expression of a statement or a match arm body, under the block-like
// rule: a block-like expression at its start ends it unless a method call,
// field access or `?` follows. `attributes` were read by the caller.
Result<ParsedExpression> parse_expression_early(ParseStream& s, std::vector<ParsedAttribute> attributes);

// Continues an expression whose first operand is `lhs`: postfix operators,
// then binary operators of any precedence.
Result<ParsedExpression> parse_expression_after_operand(ParseStream& s, ParsedExpression lhs);

}  // namespace qv::expr_detail
