// Syntax tree of the parts that every other part of the tree uses: lifetimes,
// attributes, visibility, paths, types, generics, where clauses, bounds,
// patterns and macro invocations. Each node is a plain value with a parse
// function and a print function; the default walks live next to them.
//
// The parse functions follow the productions of the Rust Reference, one small
// function per production, named after it.
//
// Expressions appear inside these nodes (array lengths, const generic
// arguments, literal and range patterns, const blocks); they are the
// expression part's nodes (tree_expr.h), held in boxes so that this header
// does not need their definitions.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "syntax/tree_fwd.h"

namespace qv {

// ---------------------------------------------------------------------------
// Leaves

// `'a`, `'static`, `'_`: a joint `'` followed by an identifier.
struct Lifetime {
    Punct apostrophe;
    Ident ident;
};

// `#[..]` (outer) or `#![..]` (inner); `tokens` is the bracket group's content.
// Doc comments arrive as `#[doc = ".."]`.
struct ParsedAttribute {
    Punct pound;
    std::optional<Punct> bang;
    DelimSpans brackets;
    TokenStream tokens;
    bool is_outer() const { return !bang; }
};

// `extern` with an optional ABI string: `extern "C"`.
struct Abi {
    Ident extern_token;
    std::optional<Literal> name;
};

// ---------------------------------------------------------------------------
// Paths

enum class PathStyle {
    Expression,  // generic arguments need the turbofish: `a::<T>::b`
    Type,        // `<..>` directly, and `Fn(A) -> B` sugar
    Mod,         // no generic arguments at all (visibility, use, attributes)
};

struct GenericArgument;
struct TypeParamBound;
struct GenericParam;

// `<T as Trait>::x` / `<T>::x` in front of a path. For `<T as Tr>::f` the path
// is `Tr::f` and position = 1 (the number of its segments that belong to the
// trait); for `<T>::f` the path is `f`, position 0, and the `::` after `>` is
// the path's leading colon.
struct QSelf {
    Punct lt;
    Box<ParsedType> type;
    std::optional<Ident> as_token;
    size_t position = 0;
    Punct gt;
};

// `<A, B>`, with the turbofish `::` in front when it was written.
struct AngleBracketedArgs {
    std::optional<PunctToken> colon2;
    Punct lt;
    Punctuated<GenericArgument> args;
    Punct gt;
};

// `-> T`: return types of functions, fn pointers and `Fn(..)` sugar.
struct ReturnType {
    PunctToken arrow;
    Box<ParsedType> type;
};

// `Fn(A, B) -> C` (optionally `Fn::(A)`).
struct ParenthesizedArgs {
    std::optional<PunctToken> colon2;
    DelimSpans paren;
    Punctuated<ParsedType> inputs;
    std::optional<ReturnType> output;
};

struct PathArguments {
    std::variant<std::monostate, AngleBracketedArgs, ParenthesizedArgs> kind;
    bool is_none() const { return kind.index() == 0; }
};

struct PathSegment {
    Ident ident;
    PathArguments arguments;
};

struct ParsedPath {
    std::optional<PunctToken> leading_colon;
    Punctuated<PathSegment> segments;
};

// A path type, or a qualified one.
struct ParsedTypePath {
    std::optional<QSelf> qself;
    ParsedPath path;
};

// `Item = T`, `Item<'a> = T` (generic associated types).
struct AssocType {
    Ident ident;
    std::optional<AngleBracketedArgs> generics;
    Punct eq;
    Box<ParsedType> type;
};

// `N = 3`, `N = { 1 + 2 }`: an associated const binding.
struct AssocConst {
    Ident ident;
    std::optional<AngleBracketedArgs> generics;
    Punct eq;
    Box<ParsedExpression> value;
};

// `Item: Bound + 'a`.
struct Constraint {
    Ident ident;
    std::optional<AngleBracketedArgs> generics;
    Punct colon;
    Punctuated<TypeParamBound> bounds;
};

// A const argument: a literal, `-literal` or a `{ block }` (a bare path such
// as `N` parses as a type, as the compiler does).
struct ConstArgument {
    Box<ParsedExpression> expr;
};

struct GenericArgument {
    std::variant<Lifetime, Box<ParsedType>, ConstArgument, AssocType, AssocConst, Constraint> kind;
};

// A macro invocation `path!(..)`, `path![..]`, `path!{..}`. The group is kept as
// it was written; its tokens are never parsed or visited.
struct ParsedMacroCall {
    ParsedPath path;
    Punct bang;
    TokenTree group;  // always a delimited Group
    const Group& delimited() const { return *group.group(); }
};

// ---------------------------------------------------------------------------
// Bounds

// `for<'a, 'b>`.
struct BoundLifetimes {
    Ident for_token;
    Punct lt;
    Punctuated<GenericParam> lifetimes;
    Punct gt;
};

// `Trait`, `?Sized`, `for<'a> Fn(&'a T)`, `~const Trait`, `const Trait`,
// `async Fn()`, `!Trait`, each optionally in parentheses.
struct TraitBound {
    std::optional<DelimSpans> paren;
    std::optional<BoundLifetimes> lifetimes;
    std::optional<Punct> tilde;          // `~` of `~const`
    std::optional<Ident> const_token;    // `const` of `~const` / `const`
    std::optional<Ident> async_token;    // `async Fn()`
    std::optional<Punct> polarity;       // `?` or `!`
    ParsedPath path;
};

// `use<'a, T>`: precise capturing of an `impl Trait` type.
struct PreciseCapture {
    Ident use_token;
    Punct lt;
    Punctuated<std::variant<Lifetime, Ident>> params;
    Punct gt;
};

struct TypeParamBound {
    std::variant<TraitBound, Lifetime, PreciseCapture> kind;
};

// ---------------------------------------------------------------------------
// Types

struct TypeReference {
    Punct ampersand;
    std::optional<Lifetime> lifetime;
    std::optional<Ident> mutability;
    Box<ParsedType> elem;
};

// `*const T`, `*mut T`.
struct TypePtr {
    Punct star;
    Ident mutability;  // `const` or `mut`
    Box<ParsedType> elem;
};

struct TypeSlice {
    DelimSpans brackets;
    Box<ParsedType> elem;
};

struct TypeArray {
    DelimSpans brackets;
    Box<ParsedType> elem;
    Punct semi;
    Box<ParsedExpression> len;
};

// `()`, `(T,)`, `(A, B)`.
struct TypeTuple {
    DelimSpans paren;
    Punctuated<ParsedType> elems;
};

struct TypeParen {
    DelimSpans paren;
    Box<ParsedType> elem;
};

// An invisible group holding a type (a `$t:ty` fragment).
struct TypeGroup {
    DelimSpans group;
    Box<ParsedType> elem;
};

struct TypeNever {
    Punct bang;
};

struct TypeInfer {
    Ident underscore;
};

// `impl Trait + 'a + use<'a>`.
struct TypeImplTrait {
    Ident impl_token;
    Punctuated<TypeParamBound> bounds;
};

// `dyn A + B`, or a bare trait object of old code (`Box<Trait + Send>`).
struct TypeTraitObject {
    std::optional<Ident> dyn_token;
    Punctuated<TypeParamBound> bounds;
};

struct TypeMacro {
    ParsedMacroCall mac;
};

// A parameter of a fn pointer type: `u8`, `x: u8`, `_: u8`.
struct BareFnArg {
    std::vector<ParsedAttribute> attributes;
    std::optional<std::pair<Ident, Punct>> name;
    Box<ParsedType> type;
};

// The `...` of a C-variadic fn pointer, optionally named.
struct BareVariadic {
    std::vector<ParsedAttribute> attributes;
    std::optional<std::pair<Ident, Punct>> name;
    PunctToken dots;
    std::optional<Punct> comma;
};

// `for<'a> unsafe extern "C" fn(&'a u8, ...) -> u8`.
struct TypeBareFn {
    std::optional<BoundLifetimes> lifetimes;
    std::optional<Ident> unsafety;
    std::optional<Abi> abi;
    Ident fn_token;
    DelimSpans paren;
    Punctuated<BareFnArg> inputs;
    std::optional<BareVariadic> variadic;
    std::optional<ReturnType> output;
};

struct ParsedType {
    std::variant<ParsedTypePath, TypeReference, TypePtr, TypeSlice, TypeArray, TypeTuple, TypeParen, TypeGroup,
                 TypeNever, TypeInfer, TypeImplTrait, TypeTraitObject, TypeMacro, TypeBareFn>
        kind;
};

// ---------------------------------------------------------------------------
// Generics and where clauses

// `'a: 'b + 'c`.
struct LifetimeParam {
    std::vector<ParsedAttribute> attributes;
    Lifetime lifetime;
    std::optional<Punct> colon;
    Punctuated<Lifetime> bounds;
};

// `T: Bound = Default`.
struct TypeParam {
    std::vector<ParsedAttribute> attributes;
    Ident ident;
    std::optional<Punct> colon;
    Punctuated<TypeParamBound> bounds;
    std::optional<Punct> eq;
    std::optional<ParsedType> default_type;
};

// `const N: usize = 3`.
struct ConstParam {
    std::vector<ParsedAttribute> attributes;
    Ident const_token;
    Ident ident;
    Punct colon;
    ParsedType type;
    std::optional<Punct> eq;
    std::optional<Box<ParsedExpression>> default_value;
};

struct GenericParam {
    std::variant<LifetimeParam, TypeParam, ConstParam> kind;
};

// `<'a, T, const N: usize>`; empty when `lt` is absent. The where clause is
// not part of it (it stands elsewhere in each item).
struct ParsedGenerics {
    std::optional<Punct> lt;
    Punctuated<GenericParam> params;
    std::optional<Punct> gt;
};

// `'a: 'b + 'c`.
struct PredicateLifetime {
    Lifetime lifetime;
    Punct colon;
    Punctuated<Lifetime> bounds;
};

// `for<'a> T: Bound + 'a`.
struct PredicateType {
    std::optional<BoundLifetimes> lifetimes;
    ParsedType bounded_type;
    Punct colon;
    Punctuated<TypeParamBound> bounds;
};

struct WherePredicate {
    std::variant<PredicateLifetime, PredicateType> kind;
};

struct ParsedWhereClause {
    Ident where_token;
    Punctuated<WherePredicate> predicates;
};

// ---------------------------------------------------------------------------
// Visibility

struct ParsedVisibility {
    enum class Kind {
        Inherited,   // nothing written
        Public,      // pub
        Crate,       // pub(crate)
        Self_,       // pub(self)
        Super,       // pub(super)
        Restricted,  // pub(in path)
        CrateShort,  // `crate` alone, as older unstable code writes it
    };
    Kind kind = Kind::Inherited;
    std::optional<Ident> pub_token;      // `pub`, or `crate` for CrateShort
    std::optional<DelimSpans> paren;
    std::optional<Ident> in_token;
    std::optional<ParsedPath> path;      // crate / self / super / the `in` path
    bool is_inherited() const { return kind == Kind::Inherited; }
};

// ---------------------------------------------------------------------------
// Patterns

// `x`, `ref mut x`, `x @ 1..=5`.
struct PatIdent {
    std::optional<Ident> by_ref;
    std::optional<Ident> mutability;
    Ident ident;
    std::optional<std::pair<Punct, Box<ParsedPattern>>> subpattern;
};

struct PatWild {
    Ident underscore;
};

// `..` in tuple, slice and tuple-struct patterns.
struct PatRest {
    PunctToken dots;
};

// `1`, `-1`, `b'a'`, `"s"`, `true`: the literal as an expression.
struct PatLit {
    Box<ParsedExpression> expr;
};

// `a..=b`, `a..b`, `a..`, `..=b`, `a...b`; bounds are literal or path
// expressions.
struct PatRange {
    std::optional<Box<ParsedExpression>> start;
    PunctToken limits;  // `..`, `..=` or `...`
    std::optional<Box<ParsedExpression>> end;
};

// A path pattern, qualified or not: `None`, `<T as Tr>::C`.
struct PatPath {
    ParsedTypePath path;
};

// `&p`, `&mut p` (`&&p` is two of them).
struct PatReference {
    Punct ampersand;
    std::optional<Ident> mutability;
    Box<ParsedPattern> pattern;
};

// A field of a struct pattern: `x: p`, `0: p`, or the shorthand `x` /
// `ref mut x`, whose pattern is the PatIdent and which prints the name once.
struct FieldPat {
    std::vector<ParsedAttribute> attributes;
    std::variant<Ident, Literal> member;
    std::optional<Punct> colon;
    Box<ParsedPattern> pattern;
    bool shorthand = false;
};

// The `..` at the end of a struct pattern.
struct PatRestField {
    std::vector<ParsedAttribute> attributes;
    PunctToken dots;
};

struct PatStruct {
    ParsedTypePath path;
    DelimSpans braces;
    Punctuated<FieldPat> fields;
    std::optional<PatRestField> rest;
};

struct PatTuple {
    DelimSpans paren;
    Punctuated<ParsedPattern> elems;
};

struct PatTupleStruct {
    ParsedTypePath path;
    DelimSpans paren;
    Punctuated<ParsedPattern> elems;
};

struct PatSlice {
    DelimSpans brackets;
    Punctuated<ParsedPattern> elems;
};

// `A | B`, `| A | B`; separators are the `|` tokens.
struct PatOr {
    std::optional<Punct> leading_vert;
    Punctuated<ParsedPattern> cases;
};

struct PatParen {
    DelimSpans paren;
    Box<ParsedPattern> pattern;
};

struct PatMacro {
    ParsedMacroCall mac;
};

// `const { .. }`.
struct PatConst {
    Ident const_token;
    Box<ParsedBlock> block;
};

// An invisible group holding a pattern (a `$p:pat` fragment).
struct PatGroup {
    DelimSpans group;
    Box<ParsedPattern> pattern;
};

// `box p` (unstable box patterns, common in older compiler code).
struct PatBox {
    Ident box_token;
    Box<ParsedPattern> pattern;
};

struct ParsedPattern {
    std::variant<PatIdent, PatWild, PatRest, PatLit, PatRange, PatPath, PatReference, PatStruct, PatTuple,
                 PatTupleStruct, PatSlice, PatOr, PatParen, PatMacro, PatConst, PatGroup, PatBox>
        kind;
};

// ---------------------------------------------------------------------------
// Parsing

Result<Lifetime> parse_lifetime(ParseStream& s);
bool peek_lifetime(const ParseStream& s);

Result<std::vector<ParsedAttribute>> parse_outer_attributes(ParseStream& s);
Result<std::vector<ParsedAttribute>> parse_inner_attributes(ParseStream& s);
// Whether `#!` starts an inner attribute here.
bool peek_inner_attribute(const ParseStream& s);

Result<ParsedVisibility> parse_visibility(ParseStream& s);

Result<ParsedPath> parse_path(ParseStream& s, PathStyle style);
// A path that may be qualified (`<T as Tr>::x`), in the given style.
Result<ParsedTypePath> parse_qualified_path(ParseStream& s, PathStyle style);
// Whether a path (plain or qualified) starts here.
bool peek_path_start(const ParseStream& s);
// `<..>` generic arguments (no turbofish in front).
Result<AngleBracketedArgs> parse_generic_args(ParseStream& s);

// A type, `+` bounds allowed (`dyn A + B`, `impl A + B`).
Result<ParsedType> parse_type(ParseStream& s);
// A type where a `+` would be ambiguous (`&dyn A`, `-> T`, `as T`): only one bound.
Result<ParsedType> parse_type_no_bounds(ParseStream& s);

Result<ParsedGenerics> parse_generics(ParseStream& s);
Result<std::optional<ParsedWhereClause>> parse_where_clause(ParseStream& s);
Result<Punctuated<TypeParamBound>> parse_type_param_bounds(ParseStream& s);
Result<BoundLifetimes> parse_for_lifetimes(ParseStream& s);

// A pattern with top-level alternatives (`A | B`, leading `|` allowed).
Result<ParsedPattern> parse_pattern(ParseStream& s);
// A pattern without top-level `|` (function and closure parameters).
Result<ParsedPattern> parse_pattern_no_top_alt(ParseStream& s);

// `path!` has been read up to the path; reads `!` and the delimited group.
Result<ParsedMacroCall> parse_macro_call_after_path(ParseStream& s, ParsedPath path);

// ---------------------------------------------------------------------------
// Printing: appends exactly the tokens that were read.

void print(const Lifetime& node, TokenStream& out);
void print(const ParsedAttribute& node, TokenStream& out);
void print(const std::vector<ParsedAttribute>& attributes, TokenStream& out);
void print(const Abi& node, TokenStream& out);
void print(const ParsedVisibility& node, TokenStream& out);
void print(const ParsedPath& node, TokenStream& out);
void print(const ParsedTypePath& node, TokenStream& out);
void print(const AngleBracketedArgs& node, TokenStream& out);
void print(const GenericArgument& node, TokenStream& out);
void print(const ReturnType& node, TokenStream& out);
void print(const ParsedMacroCall& node, TokenStream& out);
void print(const BoundLifetimes& node, TokenStream& out);
void print(const TypeParamBound& node, TokenStream& out);
void print(const ParsedType& node, TokenStream& out);
void print(const GenericParam& node, TokenStream& out);
void print(const ParsedGenerics& node, TokenStream& out);
void print(const WherePredicate& node, TokenStream& out);
void print(const ParsedWhereClause& node, TokenStream& out);
void print(const ParsedPattern& node, TokenStream& out);
// Defined by the expression part (tree_expr.h); declared here for the boxed
// expressions and blocks that these nodes hold.
void print(const ParsedExpression& node, TokenStream& out);
void print(const ParsedBlock& node, TokenStream& out);

// Token-level printing, shared by every part of the tree.
void print(const Ident& token, TokenStream& out);
void print(const Punct& token, TokenStream& out);
void print(const PunctToken& token, TokenStream& out);
void print(const Literal& token, TokenStream& out);
// A delimited (or invisible) group with the given spans around `inner`.
void print_group(const DelimSpans& delim, TokenStream inner, TokenStream& out);

template <class T>
void print(const std::optional<T>& node, TokenStream& out) {
    if (node) print(*node, out);
}

template <class T>
void print(const Box<T>& node, TokenStream& out) {
    if (node) print(*node, out);
}

template <class T>
void print(const Punctuated<T>& list, TokenStream& out) {
    for (size_t i = 0; i < list.items.size(); ++i) {
        print(list.items[i], out);
        if (i < list.separators.size()) print(list.separators[i], out);
    }
}

// ---------------------------------------------------------------------------
// Walking: the parts below have no hook of their own; the walks of the nodes
// that hold them call these.

void walk_generics(VisitorMut& v, ParsedGenerics& node);
void walk_where_clause(VisitorMut& v, ParsedWhereClause& node);
void walk_bound(VisitorMut& v, TypeParamBound& node);
// The generic arguments of a path segment or a method call's turbofish.
void walk_angle_args(VisitorMut& v, AngleBracketedArgs& node);
void walk_type_path(VisitorMut& v, ParsedTypePath& node);
void walk_visibility(VisitorMut& v, ParsedVisibility& node);
// Visits the macro's path only, never its token body.
void walk_macro_call(VisitorMut& v, ParsedMacroCall& node);

}  // namespace qv
