// The default walk of items, in source order. Macro bodies (item macros,
// macro_rules!, macros 2.0) are never entered; the path of an invoked macro is.
#include "syntax/tree_items.h"

namespace qv {

namespace {

// Visits the parts of each item in source order and hands them to the visitor's hooks. Nested
// items, types, patterns, expressions, blocks and identifiers go through `v.visit_*`, so an
// override sees them and decides whether to descend; generics, where clauses, bounds and
// visibilities go through shared walk functions. Nodes are passed by mutable reference, so a hook
// can edit them in place. Attributes, keywords and punctuation are not visited here, except for
// `self` in a receiver. The order mirrors the printer, so a change to the layout of an item
// usually concerns both.
void walk_fields(VisitorMut& v, ParsedFields& fields) {
    Punctuated<ParsedField>* list = nullptr;
    if (auto* n = std::get_if<FieldsNamed>(&fields.kind)) list = &n->named;
    if (auto* u = std::get_if<FieldsUnnamed>(&fields.kind)) list = &u->unnamed;
    // Both field forms hold the same list type, so one loop serves them; a unit struct or variant
    // leaves the pointer null and has nothing to visit.
    if (!list) return;
    for (ParsedField& f : list->items) {
        walk_visibility(v, f.visibility);
        if (f.ident) v.visit_ident(*f.ident);
        v.visit_type(f.type);
    }
}

void walk_where(VisitorMut& v, std::optional<ParsedWhereClause>& w) {
    if (w) walk_where_clause(v, *w);
}

// Calls the hook and not walk_item directly, so that an override also sees items nested in
// modules, traits, impls and extern blocks. A hook may change the item it is given, but must not
// add to or remove from this vector during the loop, since that would invalidate the iteration.
void walk_items(VisitorMut& v, std::vector<ParsedItem>& items) {
    for (ParsedItem& item : items) v.visit_item(item);
}

// Each path segment is reported as a separate identifier: `a::b as c` gives `a`, `b`, `c`. A glob
// has no name and matches no branch. The new name of a rename may be `_`, so a hook has to expect
// that here.
void walk_use_tree(VisitorMut& v, UseTree& tree) {
    std::visit(
        [&](auto& t) {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, UsePath>) {
                v.visit_ident(t.ident);
                walk_use_tree(v, *t.tree);
            } else if constexpr (std::is_same_v<T, UseName>) {
                v.visit_ident(t.ident);
            } else if constexpr (std::is_same_v<T, UseRename>) {
                v.visit_ident(t.ident);
                v.visit_ident(t.rename);
            } else if constexpr (std::is_same_v<T, UseGroup>) {
                for (UseTree& sub : t.items.items) walk_use_tree(v, sub);
            }
        },
        tree.kind);
}

}  // namespace

// Shared by functions with and without a body. The function's own name comes first, then generics,
// parameters, return type and where clause, so a visitor that tracks scopes meets the generic
// parameters before the types that use them.
void walk_signature(VisitorMut& v, ParsedSignature& node) {
    v.visit_ident(node.ident);
    walk_generics(v, node.generics);
    for (ParsedParameter& p : node.inputs.items) {
        if (auto* r = std::get_if<Receiver>(&p.kind)) {
            if (r->lifetime) v.visit_lifetime(*r->lifetime);
            // The `self` token is passed as an ordinary identifier, so a hook that renames
            // identifiers must recognise it. The type is there just for forms like `self:
            // Box<Self>`.
            v.visit_ident(r->self_token);
            if (r->type) v.visit_type(**r->type);
        } else if (auto* t = std::get_if<TypedParameter>(&p.kind)) {
            v.visit_pattern(*t->pattern);
            v.visit_type(*t->type);
        }
    }
    // The pattern is optional even when a variadic is present: a bare `...` has nothing to visit.
    if (node.variadic && node.variadic->pattern) v.visit_pattern(*node.variadic->pattern->first);
    if (node.output) v.visit_type(*node.output->type);
    walk_where(v, node.where_clause);
}

void walk_function_item(VisitorMut& v, ParsedFunctionItem& node) {
    walk_visibility(v, node.visibility);
    walk_signature(v, node.signature);
    v.visit_block(node.block);
}

void walk_item(VisitorMut& v, ParsedItem& node) {
    std::visit(
        [&](auto& item) {
            using I = std::decay_t<decltype(item)>;
            // walk_function_item walks the visibility itself, so returning here keeps it from
            // being visited twice.
            if constexpr (std::is_same_v<I, ParsedFunctionItem>) {
                walk_function_item(v, item);
                return;
            } else {
                walk_visibility(v, item.visibility);
            }
            if constexpr (std::is_same_v<I, ItemFnDecl>) {
                walk_signature(v, item.signature);
            } else if constexpr (std::is_same_v<I, ItemStruct>) {
                v.visit_ident(item.ident);
                walk_generics(v, item.generics);
                // Follows the two positions of the where clause: after the fields of a tuple
                // struct, before those of a braced one.
                if (std::holds_alternative<FieldsUnnamed>(item.fields.kind)) {
                    walk_fields(v, item.fields);
                    walk_where(v, item.where_clause);
                } else {
                    walk_where(v, item.where_clause);
                    walk_fields(v, item.fields);
                }
            } else if constexpr (std::is_same_v<I, ItemEnum>) {
                v.visit_ident(item.ident);
                walk_generics(v, item.generics);
                walk_where(v, item.where_clause);
                for (ParsedVariant& var : item.variants.items) {
                    v.visit_ident(var.ident);
                    walk_fields(v, var.fields);
                    if (var.discriminant) v.visit_expression(**var.discriminant);
                }
            } else if constexpr (std::is_same_v<I, ItemUnion>) {
                v.visit_ident(item.ident);
                walk_generics(v, item.generics);
                walk_where(v, item.where_clause);
                for (ParsedField& f : item.fields.named.items) {
                    if (f.ident) v.visit_ident(*f.ident);
                    v.visit_type(f.type);
                }
            } else if constexpr (std::is_same_v<I, ItemTrait>) {
                v.visit_ident(item.ident);
                walk_generics(v, item.generics);
                for (TypeParamBound& b : item.supertraits.items) walk_bound(v, b);
                walk_where(v, item.where_clause);
                walk_items(v, item.items);
            } else if constexpr (std::is_same_v<I, ItemTraitAlias>) {
                v.visit_ident(item.ident);
                walk_generics(v, item.generics);
                for (TypeParamBound& b : item.bounds.items) walk_bound(v, b);
                walk_where(v, item.where_clause);
            } else if constexpr (std::is_same_v<I, ItemImpl>) {
                walk_generics(v, item.generics);
                // The trait is a bare path and not a type node, so visit_type is not called for
                // it; the self type does go through that hook.
                if (item.trait_ref) walk_type_path(v, item.trait_ref->path);
                v.visit_type(item.self_type);
                walk_where(v, item.where_clause);
                walk_items(v, item.items);
            } else if constexpr (std::is_same_v<I, ItemMod>) {
                v.visit_ident(item.ident);
                // For `mod m;` the name is all there is to visit; the contents of another file are
                // not loaded.
                if (item.content) walk_items(v, item.content->items);
            } else if constexpr (std::is_same_v<I, ItemUse>) {
                walk_use_tree(v, item.tree);
            } else if constexpr (std::is_same_v<I, ItemConst> || std::is_same_v<I, ItemStatic>) {
                v.visit_ident(item.ident);
                // Consts and statics share this branch, but ItemStatic has no generics or where
                // clause. The check must stay `if constexpr`, because a plain `if` would still
                // compile the member access for statics and fail.
                if constexpr (std::is_same_v<I, ItemConst>) walk_generics(v, item.generics);
                v.visit_type(item.type);
                if (item.value) v.visit_expression(**item.value);
                if constexpr (std::is_same_v<I, ItemConst>) walk_where(v, item.where_clause);
            } else if constexpr (std::is_same_v<I, ItemType>) {
                v.visit_ident(item.ident);
                walk_generics(v, item.generics);
                for (TypeParamBound& b : item.bounds.items) walk_bound(v, b);
                walk_where(v, item.where_clause);
                if (item.type) v.visit_type(*item.type);
                // The second where clause comes after the aliased type, matching its place in the
                // source.
                walk_where(v, item.where_clause_after);
            } else if constexpr (std::is_same_v<I, ItemExternCrate>) {
                v.visit_ident(item.ident);
                // The pair holds `as` and then the new name, so just the second element is
                // visited.
                if (item.rename) v.visit_ident(item.rename->second);
            } else if constexpr (std::is_same_v<I, ItemForeignMod>) {
                walk_items(v, item.items);
            } else if constexpr (std::is_same_v<I, ItemMacroRules> || std::is_same_v<I, ItemMacro2>) {
                v.visit_ident(item.ident);
            } else if constexpr (std::is_same_v<I, ItemMacro>) {
                walk_macro_call(v, item.mac);
            }
        },
        node.kind);
}

// Starts a whole-file walk; every top-level item enters through the visit_item hook.
void walk_file(VisitorMut& v, ParsedFile& node) { walk_items(v, node.items); }

}  // namespace qv
