// A copy of a type with every `impl Trait` in it replaced by the inferred
// type `_`, for the type of the fake-return local.
#pragma once

#include "syntax/tree_fwd.h"

namespace qv {

class ImplTraitReplacer : public VisitorMut {
public:
    void visit_type(ParsedType& type) override { rewrite_type(type); }
    // `_` at the replaced type's span for an impl-Trait type; otherwise the
    // default walk, which comes back here for every nested type.
    void rewrite_type(ParsedType& type);
};

ParsedType replace_impl_traits(const ParsedType& type);

}  // namespace qv
