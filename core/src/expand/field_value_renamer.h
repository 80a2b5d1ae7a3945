// Rewrites the value expressions of custom span fields so that they refer to
// the parameters as the function body binds them: a parameter's name takes
// the bound identifier (`self` becomes `_self` under the self alias), and a
// type written exactly `Self` becomes the self type.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "syntax/tree_fwd.h"
#include "syntax/tree_types.h"

namespace qv {

class FieldValueRenamer : public VisitorMut {
public:
    std::vector<std::pair<std::string, ParsedTypePath>> type_substitutions;
    std::vector<std::pair<Ident, Ident>> ident_substitutions;

    void visit_type(ParsedType& type) override { rewrite_type(type); }
    void visit_ident(Ident& ident) override { rewrite_ident(ident); }

    // Replaces a path type whose text names a substitution; never walks
    // into a type, replaced or not.
    void rewrite_type(ParsedType& type);
    // Of several pairs with the same old text, the last one decides.
    void rewrite_ident(Ident& ident);
};

}  // namespace qv
