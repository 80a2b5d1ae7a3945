// Syntax tree of items: function signatures and function items, and every
// other item that can stand in a block or a file, plus the file itself.
//
// One item node serves every place where items stand (files, modules, blocks,
// trait and impl bodies, extern blocks), as in the compiler's own parser: the
// parser accepts the union of what those places allow (a fn without a body,
// a const without a value, a type alias with bounds), and leaves the checks
// of where each one may stand to the compiler.
#pragma once

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "syntax/tree_expr.h"
#include "syntax/tree_types.h"

namespace qv {

// `self`, `mut self`, `&self`, `&'a mut self`, `self: Box<Self>`, `mut self: T`.
struct Receiver {
    std::vector<ParsedAttribute> attributes;
    std::optional<Punct> ampersand;
    std::optional<Lifetime> lifetime;
    std::optional<Ident> mutability;
    Ident self_token;
    std::optional<Punct> colon;
    std::optional<Box<ParsedType>> type;
};

// `pattern: Type`, with its attributes.
struct TypedParameter {
    std::vector<ParsedAttribute> attributes;
    Box<ParsedPattern> pattern;
    Punct colon;
    Box<ParsedType> type;
};

struct ParsedParameter {
    std::variant<Receiver, TypedParameter> kind;
};

// The C variadic `...` or `args: ...`, last among the parameters; `comma` is
// a trailing comma after it.
struct Variadic {
    std::vector<ParsedAttribute> attributes;
    std::optional<std::pair<Box<ParsedPattern>, Punct>> pattern;
    PunctToken dots;
    std::optional<Punct> comma;
};

// `default const async unsafe extern "C" fn name<G>(inputs) -> R where ..`.
// `safety` is the `safe` of items in extern blocks; `defaultness` the
// `default` of specializing impl items.
struct ParsedSignature {
    std::optional<Ident> defaultness;
    std::optional<Ident> constness;
    std::optional<Ident> asyncness;
    std::optional<Ident> unsafety;
    std::optional<Ident> safety;
    std::optional<Abi> abi;
    Ident fn_token;
    Ident ident;
    ParsedGenerics generics;
    DelimSpans paren;
    Punctuated<ParsedParameter> inputs;
    std::optional<Variadic> variadic;
    std::optional<ReturnType> output;
    std::optional<ParsedWhereClause> where_clause;
};

// A function with a body. `attributes` holds the outer attributes in source
// order followed by the inner attributes of the body (`#![..]`), which are
// then not in `block`; printing puts the inner ones back inside the braces.
struct ParsedFunctionItem {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    ParsedSignature signature;
    ParsedBlock block;
};

// A function without a body: `fn f();` (trait methods, extern blocks).
struct ItemFnDecl {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    ParsedSignature signature;
    Punct semi;
};

// A field of a struct, union or enum variant: named (`pub x: T`) or not.
struct ParsedField {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    std::optional<Ident> ident;
    std::optional<Punct> colon;
    ParsedType type;
};

struct FieldsNamed {
    DelimSpans braces;
    Punctuated<ParsedField> named;
};

struct FieldsUnnamed {
    DelimSpans paren;
    Punctuated<ParsedField> unnamed;
};

// Nothing (a unit struct or variant), `{ named }` or `( unnamed )`.
struct ParsedFields {
    std::variant<std::monostate, FieldsNamed, FieldsUnnamed> kind;
};

// `struct S<G> where ..;`, `struct S<G> where .. { .. }`, `struct S<G>(..) where ..;`
struct ItemStruct {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    Ident struct_token;
    Ident ident;
    ParsedGenerics generics;
    ParsedFields fields;
    std::optional<ParsedWhereClause> where_clause;
    std::optional<Punct> semi;
};

struct ParsedVariant {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    Ident ident;
    ParsedFields fields;
    std::optional<Punct> eq;
    std::optional<Box<ParsedExpression>> discriminant;
};

struct ItemEnum {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    Ident enum_token;
    Ident ident;
    ParsedGenerics generics;
    std::optional<ParsedWhereClause> where_clause;
    DelimSpans braces;
    Punctuated<ParsedVariant> variants;
};

struct ItemUnion {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    Ident union_token;
    Ident ident;
    ParsedGenerics generics;
    std::optional<ParsedWhereClause> where_clause;
    FieldsNamed fields;
};

// `unsafe auto trait T<G>: Super where .. { items }`.
struct ItemTrait {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    std::optional<Ident> unsafety;
    std::optional<Ident> auto_token;
    Ident trait_token;
    Ident ident;
    ParsedGenerics generics;
    std::optional<Punct> colon;
    Punctuated<TypeParamBound> supertraits;
    std::optional<ParsedWhereClause> where_clause;
    DelimSpans braces;
    std::vector<ParsedAttribute> inner_attributes;
    std::vector<ParsedItem> items;
};

// `trait A<G> = B + C where ..;` (unstable trait aliases).
struct ItemTraitAlias {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    Ident trait_token;
    Ident ident;
    ParsedGenerics generics;
    Punct eq;
    Punctuated<TypeParamBound> bounds;
    std::optional<ParsedWhereClause> where_clause;
    Punct semi;
};

// The `Trait for` of a trait impl.
struct ImplTraitRef {
    ParsedTypePath path;
    Ident for_token;
};

// `default unsafe impl<G> const !Trait for Type where .. { items }`.
struct ItemImpl {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    std::optional<Ident> defaultness;
    std::optional<Ident> unsafety;
    Ident impl_token;
    ParsedGenerics generics;
    std::optional<Ident> constness;
    std::optional<Punct> negative;  // `!` of a negative impl
    std::optional<ImplTraitRef> trait_ref;
    ParsedType self_type;
    std::optional<ParsedWhereClause> where_clause;
    DelimSpans braces;
    std::vector<ParsedAttribute> inner_attributes;
    std::vector<ParsedItem> items;
};

struct ModContent {
    DelimSpans braces;
    std::vector<ParsedAttribute> inner_attributes;
    std::vector<ParsedItem> items;
};

// `mod m;` or `mod m { .. }`.
struct ItemMod {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    std::optional<Ident> unsafety;
    Ident mod_token;
    Ident ident;
    std::optional<ModContent> content;
    std::optional<Punct> semi;
};

// Use trees: `a::b`, `a as b`, `*`, `{a, b}`.
struct UseTree;
struct UsePath {
    Ident ident;
    PunctToken colon2;
    Box<UseTree> tree;
};
struct UseName {
    Ident ident;
};
struct UseRename {
    Ident ident;
    Ident as_token;
    Ident rename;  // an identifier or `_`
};
struct UseGlob {
    Punct star;
};
struct UseGroup {
    DelimSpans braces;
    Punctuated<UseTree> items;
};
struct UseTree {
    std::variant<UsePath, UseName, UseRename, UseGlob, UseGroup> kind;
};

struct ItemUse {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    Ident use_token;
    std::optional<PunctToken> leading_colon;
    UseTree tree;
    Punct semi;
};

// `const X: T = e;`, `const _: T = e;`, `const X: T;` (in traits).
struct ItemConst {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    std::optional<Ident> defaultness;
    Ident const_token;
    Ident ident;
    ParsedGenerics generics;
    Punct colon;
    ParsedType type;
    std::optional<Punct> eq;
    std::optional<Box<ParsedExpression>> value;
    std::optional<ParsedWhereClause> where_clause;
    Punct semi;
};

// `static mut X: T = e;`, `safe static X: T;` (in extern blocks).
struct ItemStatic {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    std::optional<Ident> safety;  // `safe` or `unsafe`
    Ident static_token;
    std::optional<Ident> mutability;
    Ident ident;
    Punct colon;
    ParsedType type;
    std::optional<Punct> eq;
    std::optional<Box<ParsedExpression>> value;
    Punct semi;
};

// `type A<G>: Bounds where .. = T where ..;`
struct ItemType {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    std::optional<Ident> defaultness;
    Ident type_token;
    Ident ident;
    ParsedGenerics generics;
    std::optional<Punct> colon;
    Punctuated<TypeParamBound> bounds;
    std::optional<ParsedWhereClause> where_clause;
    std::optional<Punct> eq;
    std::optional<ParsedType> type;
    std::optional<ParsedWhereClause> where_clause_after;
    Punct semi;
};

// `extern crate name as rename;`
struct ItemExternCrate {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    Ident extern_token;
    Ident crate_token;
    Ident ident;
    std::optional<std::pair<Ident, Ident>> rename;
    Punct semi;
};

// `unsafe extern "C" { items }`.
struct ItemForeignMod {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    std::optional<Ident> unsafety;
    Abi abi;
    DelimSpans braces;
    std::vector<ParsedAttribute> inner_attributes;
    std::vector<ParsedItem> items;
};

// `macro_rules! name { .. }` (or `( .. );`, `[ .. ];`).
struct ItemMacroRules {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    Ident macro_rules_token;
    Punct bang;
    Ident ident;
    TokenTree body;  // a delimited Group
    std::optional<Punct> semi;
};

// `macro name(args) { body }` / `macro name { rules }` (unstable macros 2.0).
struct ItemMacro2 {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    Ident macro_token;
    Ident ident;
    std::optional<TokenTree> args;  // a parenthesised Group
    TokenTree body;                 // a delimited Group
};

// An item macro invocation: `m! { .. }`, `m!(..);`.
struct ItemMacro {
    std::vector<ParsedAttribute> attributes;
    ParsedVisibility visibility;
    ParsedMacroCall mac;
    std::optional<Punct> semi;
};

struct ParsedItem {
    std::variant<ParsedFunctionItem, ItemFnDecl, ItemStruct, ItemEnum, ItemUnion, ItemTrait, ItemTraitAlias, ItemImpl,
                 ItemMod, ItemUse, ItemConst, ItemStatic, ItemType, ItemExternCrate, ItemForeignMod, ItemMacroRules,
                 ItemMacro2, ItemMacro>
        kind;
};

// A source file: its inner attributes, then its items.
struct ParsedFile {
    std::vector<ParsedAttribute> attributes;
    std::vector<ParsedItem> items;
};

// ---------------------------------------------------------------------------
// Parsing

Result<ParsedSignature> parse_signature(ParseStream& s);
// Outer attributes, visibility, signature and body; the body's inner
// attributes move into `attributes`.
Result<ParsedFunctionItem> parse_function_item(ParseStream& s);
// One item with its outer attributes and visibility.
Result<ParsedItem> parse_item(ParseStream& s);
// The same, when the caller has read the outer attributes already.
Result<ParsedItem> parse_item_with_attributes(ParseStream& s, std::vector<ParsedAttribute> attributes);
// Whether an item starts here (outer attributes, if any, and visibility
// included; nothing is consumed);
// for the statement parser, which must tell `unsafe fn` from `unsafe { .. }`,
// `const X` from `const { .. }`, `union U {` from `union(..)`, `static X` from
// `static || ..` and so on. Macro invocations (`m!(..)`, `m! { .. }`) are not
// items here: the statement parser makes them StmtMacro. `macro_rules! name`
// is an item.
bool peek_item_start(const ParseStream& s);
Result<ParsedFile> parse_file(ParseStream& s);

// ---------------------------------------------------------------------------
// Printing

void print(const ParsedParameter& node, TokenStream& out);
void print(const ParsedSignature& node, TokenStream& out);
void print(const ParsedFunctionItem& node, TokenStream& out);
void print(const ParsedItem& node, TokenStream& out);
void print(const ParsedFile& node, TokenStream& out);

// ---------------------------------------------------------------------------
// Walking (the item hook's default walk is walk_item in tree_fwd.h)

void walk_signature(VisitorMut& v, ParsedSignature& node);
void walk_function_item(VisitorMut& v, ParsedFunctionItem& node);
void walk_file(VisitorMut& v, ParsedFile& node);

}  // namespace qv
