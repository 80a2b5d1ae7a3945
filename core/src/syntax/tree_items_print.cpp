// Printing of items: exactly the tokens that were read.
#include "syntax/tree_items.h"

namespace qv {

namespace {

// Turns item nodes back into a flat token stream by emitting each stored token in source order.
// The overload for ParsedItem dispatches on the variant and prints the attributes and visibility
// shared by the other kinds, while function items go to their own overload. Anything between
// delimiters is first collected in a separate TokenStream and then wrapped by print_group with the
// stored delimiter spans. Bodies of traits, impls, modules and extern blocks come back through the
// ParsedItem overload, so nesting is handled by recursion. The order of the calls is the order of
// the output, so a field added to a node must be printed at its place in the syntax.
void print_body(const DelimSpans& braces, const std::vector<ParsedAttribute>& inner_attributes,
                const std::vector<ParsedItem>& items, TokenStream& out) {
    TokenStream inner;
    print(inner_attributes, inner);
    for (const ParsedItem& item : items) print(item, inner);
    print_group(braces, std::move(inner), out);
}

// An unnamed field goes through the same calls as a named one: its ident and colon are empty
// optionals, which leaves the attributes, the visibility and the type.
void print_field(const ParsedField& f, TokenStream& out) {
    print(f.attributes, out);
    print(f.visibility, out);
    print(f.ident, out);
    print(f.colon, out);
    print(f.type, out);
}

// Separators are stored apart from the fields, and the bound check decides whether a trailing
// comma comes back. For `a: A, b: B` there are two fields and one separator, so nothing follows
// index 1; with a comma after `B` there are two separators and the last one is printed too. An
// empty list prints nothing.
void print_fields(const Punctuated<ParsedField>& fields, TokenStream& out) {
    for (size_t i = 0; i < fields.items.size(); ++i) {
        print_field(fields.items[i], out);
        if (i < fields.separators.size()) print(fields.separators[i], out);
    }
}

void print_fields_named(const FieldsNamed& f, TokenStream& out) {
    TokenStream inner;
    print_fields(f.named, inner);
    print_group(f.braces, std::move(inner), out);
}

// A unit struct or variant matches neither branch and prints nothing, not even empty delimiters,
// which keeps `struct S;` distinct from `struct S {}`. The second branch calls the overload above
// for the list inside the parentheses.
void print_fields(const ParsedFields& fields, TokenStream& out) {
    if (const auto* n = std::get_if<FieldsNamed>(&fields.kind)) {
        print_fields_named(*n, out);
    } else if (const auto* u = std::get_if<FieldsUnnamed>(&fields.kind)) {
        TokenStream inner;
        print_fields(u->unnamed, inner);
        print_group(u->paren, std::move(inner), out);
    }
}

// Recurses along the path and into groups. For `a::{b, c as d}` the UsePath branch emits `a` and
// `::`, then the group branch collects `b`, `,`, `c`, `as`, `d` and wraps them in the braces. A
// `::` in front of the whole tree is not part of it; the ItemUse branch prints that one.
void print_use_tree(const UseTree& tree, TokenStream& out) {
    std::visit(
        [&](const auto& t) {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, UsePath>) {
                print(t.ident, out);
                print(t.colon2, out);
                print_use_tree(*t.tree, out);
            } else if constexpr (std::is_same_v<T, UseName>) {
                print(t.ident, out);
            } else if constexpr (std::is_same_v<T, UseRename>) {
                print(t.ident, out);
                print(t.as_token, out);
                print(t.rename, out);
            } else if constexpr (std::is_same_v<T, UseGlob>) {
                print(t.star, out);
            } else if constexpr (std::is_same_v<T, UseGroup>) {
                // The members need their own stream because the braces become one group token
                // around them; the separator check keeps a trailing comma as it was read.
                TokenStream inner;
                for (size_t i = 0; i < t.items.items.size(); ++i) {
                    print_use_tree(t.items.items[i], inner);
                    if (i < t.items.separators.size()) print(t.items.separators[i], inner);
                }
                print_group(t.braces, std::move(inner), out);
            }
        },
        tree.kind);
}

// Shared by enum discriminants, consts and statics. Both parts are absent together for a
// declaration such as `const X: T;`, and then nothing is printed. The value is an optional Box,
// hence the two dereferences.
void print_value(const std::optional<Punct>& eq, const std::optional<Box<ParsedExpression>>& value,
                 TokenStream& out) {
    print(eq, out);
    if (value) print(**value, out);
}

}  // namespace

// Prints one parameter without the comma after it, which the signature printer adds from its
// separator list. In the receiver branch the order gives `&'a mut self`, and a colon with a type
// follows for forms such as `self: Box<Self>`.
void print(const ParsedParameter& node, TokenStream& out) {
    if (const auto* r = std::get_if<Receiver>(&node.kind)) {
        print(r->attributes, out);
        print(r->ampersand, out);
        print(r->lifetime, out);
        print(r->mutability, out);
        print(r->self_token, out);
        print(r->colon, out);
        if (r->type) print(**r->type, out);
    } else if (const auto* t = std::get_if<TypedParameter>(&node.kind)) {
        print(t->attributes, out);
        print(t->pattern, out);
        print(t->colon, out);
        print(t->type, out);
    }
}

// The qualifiers come out in the fixed order of the grammar, whichever of them are present. Used
// both for functions with a body and for declarations, so it stops before the block or the
// semicolon, which the caller prints.
void print(const ParsedSignature& node, TokenStream& out) {
    print(node.defaultness, out);
    print(node.constness, out);
    print(node.asyncness, out);
    print(node.unsafety, out);
    print(node.safety, out);
    print(node.abi, out);
    print(node.fn_token, out);
    print(node.ident, out);
    print(node.generics, out);
    TokenStream inner;
    for (size_t i = 0; i < node.inputs.items.size(); ++i) {
        print(node.inputs.items[i], inner);
        if (i < node.inputs.separators.size()) print(node.inputs.separators[i], inner);
    }
    // The variadic is kept outside `inputs` but belongs inside the same parentheses, after the
    // last parameter. In `(a: i32, ...)` the comma before the dots is the separator at index 0 of
    // `inputs`; `comma` here is the one that may follow the dots.
    if (node.variadic) {
        print(node.variadic->attributes, inner);
        if (node.variadic->pattern) {
            print(node.variadic->pattern->first, inner);
            print(node.variadic->pattern->second, inner);
        }
        print(node.variadic->dots, inner);
        print(node.variadic->comma, inner);
    }
    // The parameter group must be closed before the return type and the where clause, which stand
    // outside the parentheses.
    print_group(node.paren, std::move(inner), out);
    print(node.output, out);
    print(node.where_clause, out);
}

// The body's inner attributes sit in `attributes` after the outer ones; they
// go back inside the braces, in front of the statements.
void print(const ParsedFunctionItem& node, TokenStream& out) {
    // Splits the single attribute list in two: outer ones go out at once, ahead of the visibility,
    // and inner ones wait here until the block is available. Relative order within each kind is
    // kept.
    TokenStream inner_attrs;
    for (const ParsedAttribute& a : node.attributes) {
        if (a.is_outer()) print(a, out);
        else print(a, inner_attrs);
    }
    print(node.visibility, out);
    print(node.signature, out);
    TokenStream block;
    print(node.block, block);
    // The block is printed on its own first so that its brace group can be reopened. Without inner
    // attributes there is nothing to insert, and the tokens are passed on as they are.
    if (inner_attrs.empty() || block.size() != 1 || !block[0].group()) {
        out.append(block);
        return;
    }
    // Works on a copy of the group and replaces just its stream, so the delimiter and the other
    // group data stay. For `fn f() { #![allow(x)] g(); }` the stream starts as `g();`, is appended
    // to `#![allow(x)]`, and the joined stream becomes the new content.
    Group g = *block[0].group();
    inner_attrs.append(g.stream);
    g.stream = std::move(inner_attrs);
    out.push(TokenTree(std::move(g)));
}

void print(const ParsedItem& node, TokenStream& out) {
    std::visit(
        [&](const auto& item) {
            using I = std::decay_t<decltype(item)>;
            // Function items leave early because their attribute list also holds the body's inner
            // attributes. Printing that list here like the others would put `#![..]` in front of
            // the item and emit the attributes twice.
            if constexpr (std::is_same_v<I, ParsedFunctionItem>) {
                print(item, out);
                return;
            } else {
                print(item.attributes, out);
                print(item.visibility, out);
            }
            if constexpr (std::is_same_v<I, ItemFnDecl>) {
                print(item.signature, out);
                print(item.semi, out);
            } else if constexpr (std::is_same_v<I, ItemStruct>) {
                print(item.struct_token, out);
                print(item.ident, out);
                print(item.generics, out);
                // The where clause stands in a different place for tuple structs: `struct S<T>(T)
                // where T: Copy;` has it after the fields, `struct S<T> where T: Copy { x: T }`
                // before them. Unit structs take the second branch, where the fields print nothing
                // and the semicolon follows the clause.
                if (std::holds_alternative<FieldsUnnamed>(item.fields.kind)) {
                    print_fields(item.fields, out);
                    print(item.where_clause, out);
                } else {
                    print(item.where_clause, out);
                    print_fields(item.fields, out);
                }
                print(item.semi, out);
            } else if constexpr (std::is_same_v<I, ItemEnum>) {
                print(item.enum_token, out);
                print(item.ident, out);
                print(item.generics, out);
                print(item.where_clause, out);
                TokenStream inner;
                for (size_t i = 0; i < item.variants.items.size(); ++i) {
                    const ParsedVariant& v = item.variants.items[i];
                    print(v.attributes, inner);
                    print(v.visibility, inner);
                    print(v.ident, inner);
                    print_fields(v.fields, inner);
                    // The discriminant comes after the fields and before the separating comma, as
                    // in `A = 1, B = 2`.
                    print_value(v.eq, v.discriminant, inner);
                    if (i < item.variants.separators.size()) print(item.variants.separators[i], inner);
                }
                print_group(item.braces, std::move(inner), out);
            } else if constexpr (std::is_same_v<I, ItemUnion>) {
                print(item.union_token, out);
                print(item.ident, out);
                print(item.generics, out);
                print(item.where_clause, out);
                print_fields_named(item.fields, out);
            } else if constexpr (std::is_same_v<I, ItemTrait>) {
                print(item.unsafety, out);
                print(item.auto_token, out);
                print(item.trait_token, out);
                print(item.ident, out);
                print(item.generics, out);
                print(item.colon, out);
                print(item.supertraits, out);
                print(item.where_clause, out);
                print_body(item.braces, item.inner_attributes, item.items, out);
            } else if constexpr (std::is_same_v<I, ItemTraitAlias>) {
                print(item.trait_token, out);
                print(item.ident, out);
                print(item.generics, out);
                print(item.eq, out);
                print(item.bounds, out);
                print(item.where_clause, out);
                print(item.semi, out);
            } else if constexpr (std::is_same_v<I, ItemImpl>) {
                print(item.defaultness, out);
                print(item.unsafety, out);
                print(item.impl_token, out);
                print(item.generics, out);
                print(item.constness, out);
                print(item.negative, out);
                // Inherent impls have no trait reference, so the self type directly follows the
                // generics and any qualifiers.
                if (item.trait_ref) {
                    print(item.trait_ref->path, out);
                    print(item.trait_ref->for_token, out);
                }
                print(item.self_type, out);
                print(item.where_clause, out);
                print_body(item.braces, item.inner_attributes, item.items, out);
            } else if constexpr (std::is_same_v<I, ItemMod>) {
                print(item.unsafety, out);
                print(item.mod_token, out);
                print(item.ident, out);
                // `mod m;` has no content and prints no braces, while `mod m {}` has content with
                // no items and prints an empty brace group.
                if (item.content) print_body(item.content->braces, item.content->inner_attributes, item.content->items, out);
                print(item.semi, out);
            } else if constexpr (std::is_same_v<I, ItemUse>) {
                print(item.use_token, out);
                print(item.leading_colon, out);
                print_use_tree(item.tree, out);
                print(item.semi, out);
            } else if constexpr (std::is_same_v<I, ItemConst>) {
                print(item.defaultness, out);
                print(item.const_token, out);
                print(item.ident, out);
                print(item.generics, out);
                print(item.colon, out);
                print(item.type, out);
                print_value(item.eq, item.value, out);
                // For consts the where clause follows the value, not the type.
                print(item.where_clause, out);
                print(item.semi, out);
            } else if constexpr (std::is_same_v<I, ItemStatic>) {
                print(item.safety, out);
                print(item.static_token, out);
                print(item.mutability, out);
                print(item.ident, out);
                print(item.colon, out);
                print(item.type, out);
                print_value(item.eq, item.value, out);
                print(item.semi, out);
            } else if constexpr (std::is_same_v<I, ItemType>) {
                print(item.defaultness, out);
                print(item.type_token, out);
                print(item.ident, out);
                print(item.generics, out);
                print(item.colon, out);
                print(item.bounds, out);
                // A type alias can carry two where clauses, one before `=` and one after the
                // aliased type. They are separate fields so that each returns to its own side.
                print(item.where_clause, out);
                print(item.eq, out);
                print(item.type, out);
                print(item.where_clause_after, out);
                print(item.semi, out);
            } else if constexpr (std::is_same_v<I, ItemExternCrate>) {
                print(item.extern_token, out);
                print(item.crate_token, out);
                print(item.ident, out);
                if (item.rename) {
                    print(item.rename->first, out);
                    print(item.rename->second, out);
                }
                print(item.semi, out);
            } else if constexpr (std::is_same_v<I, ItemForeignMod>) {
                print(item.unsafety, out);
                // The `extern` keyword has no field of its own in this node; it comes out as part
                // of the ABI.
                print(item.abi, out);
                print_body(item.braces, item.inner_attributes, item.items, out);
            } else if constexpr (std::is_same_v<I, ItemMacroRules>) {
                print(item.macro_rules_token, out);
                print(item.bang, out);
                print(item.ident, out);
                // The body is one delimited token tree that was never parsed further, so it is
                // pushed whole, delimiters included.
                out.push(item.body);
                print(item.semi, out);
            } else if constexpr (std::is_same_v<I, ItemMacro2>) {
                print(item.macro_token, out);
                print(item.ident, out);
                if (item.args) out.push(*item.args);
                out.push(item.body);
            } else if constexpr (std::is_same_v<I, ItemMacro>) {
                print(item.mac, out);
                print(item.semi, out);
            }
        },
        node.kind);
}

// A file has no delimiters around it, so its inner attributes and items go straight into the
// output with no group.
void print(const ParsedFile& node, TokenStream& out) {
    print(node.attributes, out);
    for (const ParsedItem& item : node.items) print(item, out);
}

}  // namespace qv
