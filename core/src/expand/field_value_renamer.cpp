/*
 * Applies each substitution pair in list order to a visited type or identifier, editing the tree
 * in place.
 */
#include "expand/field_value_renamer.h"

#include <variant>

#include "expand/path_text.h"

namespace qv {

void FieldValueRenamer::rewrite_type(ParsedType& type) {
    for (const auto& [name, replacement] : type_substitutions) {
        // Fetched again for each pair, because the assignment below destroys the variant that
        // `path` points into.
        const auto* path = std::get_if<ParsedTypePath>(&type.kind);
        if (path && join_path_segments(path->path) == name) type.kind = replacement;
    }
}

void FieldValueRenamer::rewrite_ident(Ident& ident) {
    for (const auto& [old_ident, new_ident] : ident_substitutions) {
        if (ident.text == old_ident.text) ident = new_ident;
    }
}

}  // namespace qv
