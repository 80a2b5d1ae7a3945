/*
 * Works on a copy, so the caller's type stays as declared: `Option<impl Fn()>` gives `Option<_>`.
 */
#include "expand/impl_trait_replacer.h"

#include <variant>

#include "expand/token_span.h"
#include "syntax/tree.h"

namespace qv {

void ImplTraitReplacer::rewrite_type(ParsedType& type) {
    if (std::holds_alternative<TypeImplTrait>(type.kind)) {
        // Computed before the assignment, which destroys the tokens' source. The bounds of the
        // replaced type are not walked.
        Span span = joined_span(to_tokens(type));
        type.kind = TypeInfer{Ident{"_", span}};
        return;
    }
    walk_type(*this, type);
}

ParsedType replace_impl_traits(const ParsedType& type) {
    ParsedType copy = type;
    ImplTraitReplacer replacer;
    replacer.rewrite_type(copy);
    return copy;
}

}  // namespace qv
