// The expressions that types and patterns hold, built through the expression
// part of the tree.
#include "syntax/tree_types_detail.h"

namespace qv::detail {

Result<Box<ParsedExpression>> parse_const_argument_expression(ParseStream& s) {
    return s.error("const arguments are not supported yet");
}
Result<Box<ParsedExpression>> parse_pattern_literal_expression(ParseStream& s) {
    return s.error("literal patterns are not supported yet");
}
Box<ParsedExpression> make_path_expression(std::optional<QSelf>, ParsedPath) { return {}; }
Result<Box<ParsedExpression>> parse_expression_boxed(ParseStream& s) {
    return s.error("expressions are not supported yet");
}
Result<Box<ParsedBlock>> parse_block_boxed(ParseStream& s) { return s.error("blocks are not supported yet"); }

}  // namespace qv::detail
