// The default walks of lifetimes, paths, types and patterns, and of the parts
// (generics, bounds, where clauses) that they and the items hold. Each visits
// the node's parts in source order.
#include "syntax/tree_types.h"

namespace qv {

// Recurses through lifetimes, paths, types and patterns and hands their children to the hooks of a
// VisitorMut by mutable reference, so that a hook can edit or replace a child in place.
// Identifiers, lifetimes, paths, types, patterns, expressions and blocks go through the visitor,
// which decides whether to descend further; parts without a hook are walked by calling their
// function directly. Punctuation, attributes and keywords held in fields of their own are passed
// over. Boxes are dereferenced unchecked, so the tree must have them filled before it is walked.
void walk_lifetime(VisitorMut& v, Lifetime& node) { v.visit_ident(node.ident); }

namespace {

// The branch is picked at compile time from the alternative's type. A bare `N` in `Foo<N>` is
// stored as a type, so it reaches visit_type even when it names a const; only literals and blocks
// arrive as ConstArgument and reach visit_expression.
void walk_generic_argument(VisitorMut& v, GenericArgument& arg) {
    std::visit(
        [&](auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, Lifetime>) {
                v.visit_lifetime(a);
            } else if constexpr (std::is_same_v<A, Box<ParsedType>>) {
                v.visit_type(*a);
            } else if constexpr (std::is_same_v<A, ConstArgument>) {
                v.visit_expression(*a.expr);
            } else if constexpr (std::is_same_v<A, AssocType>) {
                v.visit_ident(a.ident);
                // The binding's own arguments come between its name and its value: `Item<'a> = T`
                // gives `Item`, `'a`, `T`.
                if (a.generics) walk_angle_args(v, *a.generics);
                v.visit_type(*a.type);
            } else if constexpr (std::is_same_v<A, AssocConst>) {
                v.visit_ident(a.ident);
                if (a.generics) walk_angle_args(v, *a.generics);
                v.visit_expression(*a.value);
            } else if constexpr (std::is_same_v<A, Constraint>) {
                v.visit_ident(a.ident);
                if (a.generics) walk_angle_args(v, *a.generics);
                for (TypeParamBound& b : a.bounds.items) walk_bound(v, b);
            }
        },
        arg.kind);
}


// Takes the optional itself so that callers need no check; without a `for<..>` it does nothing.
void walk_bound_lifetimes(VisitorMut& v, std::optional<BoundLifetimes>& node) {
    if (!node) return;
    for (GenericParam& p : node->lifetimes.items) {
        // The list has the general GenericParam element type, but only its lifetime parameters are
        // visited here; a type or const parameter would be skipped.
        if (auto* lt = std::get_if<LifetimeParam>(&p.kind)) {
            v.visit_lifetime(lt->lifetime);
            for (Lifetime& b : lt->bounds.items) v.visit_lifetime(b);
        }
    }
}

void walk_return_type(VisitorMut& v, std::optional<ReturnType>& r) {
    if (r) v.visit_type(*r->type);
}

}  // namespace

void walk_angle_args(VisitorMut& v, AngleBracketedArgs& args) {
    for (GenericArgument& a : args.args.items) walk_generic_argument(v, a);
}

// Each segment's name is visited before its arguments: `a::Fn(A) -> B` gives `a`, `Fn`, `A`, `B`.
// A segment without arguments holds std::monostate and matches neither branch.
void walk_path(VisitorMut& v, ParsedPath& node) {
    for (PathSegment& seg : node.segments.items) {
        v.visit_ident(seg.ident);
        if (auto* a = std::get_if<AngleBracketedArgs>(&seg.arguments.kind)) {
            walk_angle_args(v, *a);
        } else if (auto* p = std::get_if<ParenthesizedArgs>(&seg.arguments.kind)) {
            for (ParsedType& t : p->inputs.items) v.visit_type(t);
            walk_return_type(v, p->output);
        }
    }
}

// For `<T as Tr>::f` this visits `T`, then the whole path `Tr::f`. The visit_path hook does not
// receive the QSelf, and its `position` stays as it was, so a hook that adds or removes trait
// segments leaves that count out of step.
void walk_type_path(VisitorMut& v, ParsedTypePath& node) {
    if (node.qself) v.visit_type(*node.qself->type);
    v.visit_path(node.path);
}

void walk_macro_call(VisitorMut& v, ParsedMacroCall& node) { v.visit_path(node.path); }

// Bounds have no hook, so an override sees only the lifetimes, paths and identifiers inside them.
// Modifiers such as `?` or `~const` are not reported.
void walk_bound(VisitorMut& v, TypeParamBound& node) {
    if (auto* t = std::get_if<TraitBound>(&node.kind)) {
        walk_bound_lifetimes(v, t->lifetimes);
        v.visit_path(t->path);
    } else if (auto* lt = std::get_if<Lifetime>(&node.kind)) {
        v.visit_lifetime(*lt);
    } else if (auto* u = std::get_if<PreciseCapture>(&node.kind)) {
        for (auto& p : u->params.items) {
            // The variant has just two alternatives, so std::get<Ident> cannot throw once the
            // lifetime test has failed.
            if (auto* l = std::get_if<Lifetime>(&p)) v.visit_lifetime(*l);
            else v.visit_ident(std::get<Ident>(p));
        }
    }
}

// `!` and `_` have no branch because they hold no child nodes; the underscore is an Ident, yet it
// is not sent to visit_ident. The chain has no final else, so a new alternative of ParsedType
// would compile without one and its children would go unvisited.
void walk_type(VisitorMut& v, ParsedType& node) {
    std::visit(
        [&](auto& t) {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, ParsedTypePath>) {
                walk_type_path(v, t);
            } else if constexpr (std::is_same_v<T, TypeReference>) {
                if (t.lifetime) v.visit_lifetime(*t.lifetime);
                v.visit_type(*t.elem);
            } else if constexpr (std::is_same_v<T, TypePtr> || std::is_same_v<T, TypeSlice> ||
                                 std::is_same_v<T, TypeParen> || std::is_same_v<T, TypeGroup>) {
                v.visit_type(*t.elem);
            } else if constexpr (std::is_same_v<T, TypeArray>) {
                v.visit_type(*t.elem);
                v.visit_expression(*t.len);
            } else if constexpr (std::is_same_v<T, TypeTuple>) {
                for (ParsedType& e : t.elems.items) v.visit_type(e);
            } else if constexpr (std::is_same_v<T, TypeImplTrait> || std::is_same_v<T, TypeTraitObject>) {
                for (TypeParamBound& b : t.bounds.items) walk_bound(v, b);
            } else if constexpr (std::is_same_v<T, TypeMacro>) {
                walk_macro_call(v, t.mac);
            } else if constexpr (std::is_same_v<T, TypeBareFn>) {
                walk_bound_lifetimes(v, t.lifetimes);
                for (BareFnArg& a : t.inputs.items) {
                    // The name is optional and may be `_`, so visit_ident can receive an
                    // underscore from here.
                    if (a.name) v.visit_ident(a.name->first);
                    v.visit_type(*a.type);
                }
                if (t.variadic && t.variadic->name) v.visit_ident(t.variadic->name->first);
                walk_return_type(v, t.output);
            }
        },
        node.kind);
}

// Declarations go through the same visit_lifetime and visit_ident hooks as uses, so a renaming
// visitor reaches both. For `T: Bound = Default` the order is `T`, `Bound`, `Default`.
void walk_generics(VisitorMut& v, ParsedGenerics& node) {
    for (GenericParam& p : node.params.items) {
        std::visit(
            [&](auto& g) {
                using G = std::decay_t<decltype(g)>;
                if constexpr (std::is_same_v<G, LifetimeParam>) {
                    v.visit_lifetime(g.lifetime);
                    for (Lifetime& b : g.bounds.items) v.visit_lifetime(b);
                } else if constexpr (std::is_same_v<G, TypeParam>) {
                    v.visit_ident(g.ident);
                    for (TypeParamBound& b : g.bounds.items) walk_bound(v, b);
                    if (g.default_type) v.visit_type(*g.default_type);
                } else {
                    // The else branch stands for ConstParam; another alternative added to
                    // GenericParam would land here too.
                    v.visit_ident(g.ident);
                    v.visit_type(g.type);
                    // The first dereference opens the optional, the second the box.
                    if (g.default_value) v.visit_expression(**g.default_value);
                }
            },
            p.kind);
    }
}

void walk_where_clause(VisitorMut& v, ParsedWhereClause& node) {
    for (WherePredicate& p : node.predicates.items) {
        if (auto* l = std::get_if<PredicateLifetime>(&p.kind)) {
            v.visit_lifetime(l->lifetime);
            for (Lifetime& b : l->bounds.items) v.visit_lifetime(b);
        } else if (auto* t = std::get_if<PredicateType>(&p.kind)) {
            // The `for<'a>` lifetimes come first, so a visitor that tracks scopes meets `'a`
            // before the type and bounds that may use it.
            walk_bound_lifetimes(v, t->lifetimes);
            v.visit_type(t->bounded_type);
            for (TypeParamBound& b : t->bounds.items) walk_bound(v, b);
        }
    }
}

void walk_visibility(VisitorMut& v, ParsedVisibility& node) {
    // `pub(crate)`, `pub(self)` and `pub(super)` also store a path, but it is a keyword and is not
    // visited; only the path of `pub(in a::b)` is.
    if (node.kind == ParsedVisibility::Kind::Restricted && node.path) v.visit_path(*node.path);
}

// A shorthand field (`S { x }`) is visited through its binding only, so that
// a renamed binding and the field it names print as one.
void walk_pattern(VisitorMut& v, ParsedPattern& node) {
    // `_` and `..` have no branch and visit nothing. As in walk_type, an alternative without a
    // branch is skipped silently.
    std::visit(
        [&](auto& p) {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, PatIdent>) {
                v.visit_ident(p.ident);
                if (p.subpattern) v.visit_pattern(*p.subpattern->second);
            } else if constexpr (std::is_same_v<P, PatLit>) {
                v.visit_expression(*p.expr);
            } else if constexpr (std::is_same_v<P, PatRange>) {
                // Either bound may be absent: `a..` visits only the start, `..=b` only the end.
                if (p.start) v.visit_expression(**p.start);
                if (p.end) v.visit_expression(**p.end);
            } else if constexpr (std::is_same_v<P, PatPath>) {
                walk_type_path(v, p.path);
            } else if constexpr (std::is_same_v<P, PatReference> || std::is_same_v<P, PatParen> ||
                                 std::is_same_v<P, PatGroup> || std::is_same_v<P, PatBox>) {
                v.visit_pattern(*p.pattern);
            } else if constexpr (std::is_same_v<P, PatStruct>) {
                walk_type_path(v, p.path);
                for (FieldPat& f : p.fields.items) {
                    if (!f.shorthand) {
                        // `x: p` visits `x` and then `p`. In `0: p` the member is a Literal, so
                        // only the pattern is visited.
                        if (auto* id = std::get_if<Ident>(&f.member)) v.visit_ident(*id);
                    }
                    v.visit_pattern(*f.pattern);
                }
            } else if constexpr (std::is_same_v<P, PatTupleStruct>) {
                walk_type_path(v, p.path);
                for (ParsedPattern& e : p.elems.items) v.visit_pattern(e);
            } else if constexpr (std::is_same_v<P, PatTuple> || std::is_same_v<P, PatSlice>) {
                for (ParsedPattern& e : p.elems.items) v.visit_pattern(e);
            } else if constexpr (std::is_same_v<P, PatOr>) {
                for (ParsedPattern& e : p.cases.items) v.visit_pattern(e);
            } else if constexpr (std::is_same_v<P, PatMacro>) {
                walk_macro_call(v, p.mac);
            } else if constexpr (std::is_same_v<P, PatConst>) {
                v.visit_block(*p.block);
            }
        },
        node.kind);
}

}  // namespace qv
