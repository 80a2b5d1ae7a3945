// The expressions that types and patterns hold, built through the expression
// part of the tree.
#include "syntax/tree_expr.h"
#include "syntax/tree_types_detail.h"

namespace qv::detail {

// GenericArgsConst → BlockExpression | LiteralExpression | - LiteralExpression | SimplePathSegment
// (and the IDENTIFIER of a const parameter's default).
Result<Box<ParsedExpression>> parse_const_argument_expression(ParseStream& s) {
    if (s.peek_group(Delimiter::Brace)) {
        QV_TRY_ASSIGN(ParsedExpression e, parse_block_expression(s));
        return Box<ParsedExpression>(std::move(e));
    }
    if (peek_literal_start(s)) {
        QV_TRY_ASSIGN(ParsedExpression e, parse_literal_expression(s));
        return Box<ParsedExpression>(std::move(e));
    }
    QV_TRY_ASSIGN(ParsedPath path, parse_path(s, PathStyle::Expression));
    return make_path_expression(std::nullopt, std::move(path));
}

Result<Box<ParsedExpression>> parse_pattern_literal_expression(ParseStream& s) {
    QV_TRY_ASSIGN(ParsedExpression e, parse_literal_expression(s));
    return Box<ParsedExpression>(std::move(e));
}

Box<ParsedExpression> make_path_expression(std::optional<QSelf> qself, ParsedPath path) {
    ParsedExpression e;
    e.kind = ExprPath{std::move(qself), std::move(path)};
    return Box<ParsedExpression>(std::move(e));
}

Result<Box<ParsedExpression>> parse_expression_boxed(ParseStream& s) {
    QV_TRY_ASSIGN(ParsedExpression e, parse_expression(s));
    return Box<ParsedExpression>(std::move(e));
}

Result<Box<ParsedBlock>> parse_block_boxed(ParseStream& s) {
    QV_TRY_ASSIGN(ParsedBlock b, parse_block(s));
    return Box<ParsedBlock>(std::move(b));
}

}  // namespace qv::detail
