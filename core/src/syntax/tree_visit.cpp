// The visitor's hooks: by default each walks its node.
#include "syntax/tree_fwd.h"

namespace qv {

// Each hook hands the visitor itself to the walk function for its kind of node, so an override
// replaces that walk and has to call the walk function itself if the node is still to be walked.
void VisitorMut::visit_lifetime(Lifetime& node) { walk_lifetime(*this, node); }
void VisitorMut::visit_path(ParsedPath& node) { walk_path(*this, node); }
void VisitorMut::visit_type(ParsedType& node) { walk_type(*this, node); }
void VisitorMut::visit_pattern(ParsedPattern& node) { walk_pattern(*this, node); }
void VisitorMut::visit_expression(ParsedExpression& node) { walk_expression(*this, node); }
void VisitorMut::visit_statement(ParsedStatement& node) { walk_statement(*this, node); }
void VisitorMut::visit_block(ParsedBlock& node) { walk_block(*this, node); }
void VisitorMut::visit_item(ParsedItem& node) { walk_item(*this, node); }

}  // namespace qv
