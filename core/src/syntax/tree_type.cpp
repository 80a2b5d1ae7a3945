// Types and type parameter bounds.
//
// Type         → TypeNoBounds | ImplTraitType | TraitObjectType
// TypeNoBounds → ParenthesizedType | ImplTraitTypeOneBound | TraitObjectTypeOneBound
//              | TypePath | TupleType | NeverType | RawPointerType | ReferenceType
//              | ArrayType | SliceType | InferredType | QualifiedPathInType
//              | BareFunctionType | MacroInvocation
#include "syntax/tree_types_detail.h"

namespace qv {

using namespace detail;

namespace {

Result<ParsedType> parse_type_impl(ParseStream& s, bool allow_plus);

// Decides without consuming anything whether parse_bounds should read another bound. Returning
// false ends the list and is no error, so a keyword that cannot start a bound, such as `where`,
// stops it cleanly.
bool peek_bound_start(const ParseStream& s) {
    if (peek_lifetime(s)) return true;
    if (s.peek_punct("?") || s.peek_punct("~") || s.peek_punct("!") || s.peek_punct("::")) return true;
    if (s.peek_group(Delimiter::Parenthesis)) return true;
    const Ident* id = s.cursor().ident();
    if (!id) return false;
    if (id->text == "for" || id->text == "const" || id->text == "async" || id->text == "use") return true;
    // Path keywords are let through although is_keyword would reject them, and so are names that
    // start with `$`, such as `$crate`.
    return !is_keyword(id->text) || id->text == "self" || id->text == "Self" || id->text == "super" ||
           id->text == "crate" || id->text[0] == '$';
}

// UseBound → use < ( UseBoundGenericArg , )* UseBoundGenericArg ,? >
Result<PreciseCapture> parse_use_bound(ParseStream& s) {
    PreciseCapture out;
    QV_TRY_ASSIGN(out.use_token, s.parse_keyword("use"));
    QV_TRY_ASSIGN(out.lt, parse_punct1(s, '<'));
    // An empty `use<>` skips the loop and is accepted. For `use<'a, T,>` the list ends with two
    // items and two separators: the trailing comma is stored, then the loop condition sees the
    // `>`.
    while (!s.peek_punct(">")) {
        if (peek_lifetime(s)) {
            QV_TRY_ASSIGN(Lifetime lt, parse_lifetime(s));
            out.params.items.emplace_back(std::in_place_type<Lifetime>, lt);
        } else {
            QV_TRY_ASSIGN(Ident id, s.parse_any_ident());
            out.params.items.emplace_back(std::in_place_type<Ident>, std::move(id));
        }
        // Without a comma the only way out is the closing `>`, so two arguments in a row fail at
        // parse_punct.
        if (s.peek_punct(">")) break;
        QV_TRY_ASSIGN(PunctToken comma, s.parse_punct(","));
        out.params.push_separator(comma);
    }
    QV_TRY_ASSIGN(out.gt, parse_punct1(s, '>'));
    return out;
}

// TraitBound without its parentheses: ForLifetimes? modifiers TypePath
Result<TraitBound> parse_trait_bound_inner(ParseStream& s) {
    // The modifiers are read in one fixed order: `for<..>`, `~const` or `const`, `async`, `?` or
    // `!`, then the path. print_trait_bound_inner writes them in the same order, so a change here
    // needs one there.
    TraitBound out;
    if (s.peek_keyword("for")) {
        QV_TRY_ASSIGN(out.lifetimes, parse_for_lifetimes(s));
    }
    // The `~` is taken only together with a following `const`. Any other `~` stays in the stream
    // for parse_path to deal with.
    if (s.peek_punct("~") && peek2_keyword(s, "const")) {
        out.tilde = *parse_optional_punct1(s, '~');
        out.const_token = parse_optional_keyword(s, "const");
    } else if (s.peek_keyword("const")) {
        out.const_token = parse_optional_keyword(s, "const");
    }
    out.async_token = parse_optional_keyword(s, "async");
    if (s.peek_punct("?")) out.polarity = parse_optional_punct1(s, '?');
    else if (s.peek_punct("!")) out.polarity = parse_optional_punct1(s, '!');
    QV_TRY_ASSIGN(out.path, parse_path(s, PathStyle::Type));
    return out;
}

}  // namespace

namespace detail {

// TraitBound → ( ? | ForLifetimes )? TypePath | ( ( ? | ForLifetimes )? TypePath )
Result<TraitBound> parse_trait_bound(ParseStream& s) {
    // Parentheses wrap exactly one bound: tokens left in the group after it are an error. Their
    // spans are kept in `paren`, which tells the printer to put the group back.
    if (!s.peek_group(Delimiter::Parenthesis)) return parse_trait_bound_inner(s);
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Parenthesis));
    QV_TRY_ASSIGN(TraitBound out, parse_trait_bound_inner(g.content));
    if (!g.content.at_end()) return g.content.error("expected `)`");
    out.paren = g.delim;
    return out;
}

// TypeParamBounds → TypeParamBound ( + TypeParamBound )* +?
// TypeParamBound  → Lifetime | TraitBound | UseBound
Result<Punctuated<TypeParamBound>> parse_bounds(ParseStream& s, bool allow_plus) {
    // An empty result is not an error here. parse_impl_trait_type and parse_trait_object_type
    // reject it themselves, while parse_type_param_bounds passes it on.
    Punctuated<TypeParamBound> out;
    while (peek_bound_start(s)) {
        TypeParamBound b;
        if (peek_lifetime(s)) {
            QV_TRY_ASSIGN(Lifetime lt, parse_lifetime(s));
            // `kind` holds one of three alternatives, and the printer picks its branch from the
            // one stored here.
            b.kind = std::move(lt);
        } else if (s.peek_keyword("use") && peek2_punct(s, "<")) {
            QV_TRY_ASSIGN(PreciseCapture u, parse_use_bound(s));
            b.kind = std::move(u);
        } else {
            QV_TRY_ASSIGN(TraitBound t, parse_trait_bound(s));
            b.kind = std::move(t);
        }
        out.push(std::move(b));
        // With `allow_plus` false, one bound is read and a following `+` stays in the stream for
        // the caller. Otherwise the `+` is stored before the next bound is looked for, so `A + B
        // +` gives two bounds and two separators, and a trailing `+` is legal.
        if (!allow_plus || !peek_punct1(s, '+')) break;
        out.push_separator(*s.parse_optional_punct("+"));
    }
    return out;
}

// LifetimeBounds → ( Lifetime + )* Lifetime?
Result<Punctuated<Lifetime>> parse_lifetime_bounds(ParseStream& s) {
    Punctuated<Lifetime> out;
    // Same shape as parse_bounds, but anything other than a lifetime ends the list. Zero lifetimes
    // and a trailing `+` are both accepted.
    while (peek_lifetime(s)) {
        QV_TRY_ASSIGN(Lifetime lt, parse_lifetime(s));
        out.push(std::move(lt));
        if (!peek_punct1(s, '+')) break;
        out.push_separator(*s.parse_optional_punct("+"));
    }
    return out;
}

void print_bounds(const Punctuated<TypeParamBound>& bounds, TokenStream& out) { print(bounds, out); }

// A lookahead that consumes nothing and is only a first-token test: true does not promise that
// parse_type will succeed. An invisible group is accepted without looking inside.
bool peek_type_start(const ParseStream& s) {
    if (s.peek_invisible_group()) return true;
    // Parentheses and brackets can open a tuple, a parenthesised type, a slice or an array. A
    // brace group cannot start a type.
    if (s.cursor().group()) return !s.peek_group(Delimiter::Brace);
    if (peek_lifetime(s)) return true;
    if (s.peek_punct("!") || s.peek_punct("*") || s.peek_punct("&") || s.peek_punct("<") || s.peek_punct("::") ||
        s.peek_punct("?") || s.peek_punct("~"))
        return true;
    const Ident* id = s.cursor().ident();
    if (!id) return false;
    // These words are listed by hand because the fallback below turns keywords away. A new type
    // form that starts with a keyword needs an entry here as well as a branch in parse_type_impl.
    static constexpr std::string_view starts[] = {"_",   "fn",  "unsafe", "extern", "for",   "impl", "dyn",
                                                  "Self", "self", "super", "crate",  "const", "async"};
    for (std::string_view w : starts)
        if (id->text == w) return true;
    return !is_keyword(id->text) || id->text[0] == '$';
}

}  // namespace detail

Result<Punctuated<TypeParamBound>> parse_type_param_bounds(ParseStream& s) { return parse_bounds(s, true); }

// ForLifetimes → for GenericParams
Result<BoundLifetimes> parse_for_lifetimes(ParseStream& s) {
    BoundLifetimes out;
    QV_TRY_ASSIGN(out.for_token, s.parse_keyword("for"));
    QV_TRY_ASSIGN(ParsedGenerics g, parse_generics(s));
    // parse_generics can come back without a `<`, so that case is turned into an error here,
    // before `lt` and `gt` are dereferenced.
    if (!g.lt) return s.error("expected `<`");
    out.lt = *g.lt;
    out.lifetimes = std::move(g.params);
    out.gt = *g.gt;
    return out;
}

void print(const BoundLifetimes& node, TokenStream& out) {
    print(node.for_token, out);
    print(node.lt, out);
    print(node.lifetimes, out);
    print(node.gt, out);
}

namespace {
// Absent modifiers are printed through their optionals. The parentheses are left to the caller,
// which knows whether to wrap the result.
void print_trait_bound_inner(const TraitBound& b, TokenStream& out) {
    print(b.lifetimes, out);
    print(b.tilde, out);
    print(b.const_token, out);
    print(b.async_token, out);
    print(b.polarity, out);
    print(b.path, out);
}

void print_variant_param(const std::variant<Lifetime, Ident>& p, TokenStream& out) {
    std::visit([&](const auto& x) { print(x, out); }, p);
}
}  // namespace

void print(const TypeParamBound& node, TokenStream& out) {
    if (const auto* t = std::get_if<TraitBound>(&node.kind)) {
        if (t->paren) {
            // The bound goes into a stream of its own first, because a group is emitted as one
            // token tree around finished content.
            TokenStream inner;
            print_trait_bound_inner(*t, inner);
            print_group(*t->paren, std::move(inner), out);
        } else {
            print_trait_bound_inner(*t, out);
        }
    } else if (const auto* lt = std::get_if<Lifetime>(&node.kind)) {
        print(*lt, out);
    } else if (const auto* u = std::get_if<PreciseCapture>(&node.kind)) {
        print(u->use_token, out);
        print(u->lt, out);
        for (size_t i = 0; i < u->params.items.size(); ++i) {
            print_variant_param(u->params.items[i], out);
            // There may be one separator fewer than items, or just as many after a trailing comma,
            // so the index is checked before each separator is printed.
            if (i < u->params.separators.size()) print(u->params.separators[i], out);
        }
        print(u->gt, out);
    }
}

// ---------------------------------------------------------------------------
// Types

namespace {

// A path that a `+` turned into the first bound of a bare trait object.
TypeParamBound bound_from_path(ParsedPath path) {
    TraitBound t;
    t.path = std::move(path);
    return TypeParamBound{std::move(t)};
}

// The next token must be the `+` that the caller has peeked, as the optional below is dereferenced
// unchecked. The result has no `dyn` token.
Result<ParsedType> finish_bare_trait_object(ParseStream& s, TypeParamBound first) {
    TypeTraitObject obj;
    obj.bounds.push(std::move(first));
    obj.bounds.push_separator(*s.parse_optional_punct("+"));
    QV_TRY_ASSIGN(Punctuated<TypeParamBound> rest, parse_bounds(s, true));
    // The remaining bounds are appended with their separators in step. For `A + B + C`, `A` and
    // the first `+` are already in place, and `rest` brings two bounds and one separator, giving
    // three bounds and two separators. For `A +`, `rest` is empty and the object keeps one bound
    // with its trailing `+`.
    for (size_t i = 0; i < rest.items.size(); ++i) {
        obj.bounds.push(std::move(rest.items[i]));
        if (i < rest.separators.size()) obj.bounds.push_separator(rest.separators[i]);
    }
    return ParsedType{std::move(obj)};
}

// ParenthesizedType → ( Type )      TupleType → ( ) | ( ( Type , )+ Type? )
Result<ParsedType> parse_paren_or_tuple(ParseStream& s, bool allow_plus) {
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Parenthesis));
    ParseStream& in = g.content;
    // `()` is the empty tuple, `(T)` becomes a TypeParen and `(T,)` a tuple of one element. The
    // comma alone makes the difference between the last two.
    if (in.at_end()) return ParsedType{TypeTuple{g.delim, {}}};
    QV_TRY_ASSIGN(ParsedType first, parse_type(in));
    if (in.at_end()) {
        // `(Trait) + Send`: a parenthesised first bound of a trait object.
        if (allow_plus && peek_punct1(s, '+')) {
            // Only a plain path can become a bound this way, because TraitBound has no place for a
            // qualified self type. Any other type stays a TypeParen, and the `+` is left unread.
            if (auto* p = std::get_if<ParsedTypePath>(&first.kind); p && !p->qself) {
                TraitBound t;
                t.paren = g.delim;
                t.path = std::move(p->path);
                return finish_bare_trait_object(s, TypeParamBound{std::move(t)});
            }
        }
        return ParsedType{TypeParen{g.delim, Box<ParsedType>(std::move(first))}};
    }
    TypeTuple tuple;
    tuple.paren = g.delim;
    tuple.elems.push(std::move(first));
    while (!in.at_end()) {
        QV_TRY_ASSIGN(PunctToken comma, in.parse_punct(","));
        tuple.elems.push_separator(comma);
        // The comma is stored before this test, so a trailing comma survives as a separator
        // without an element after it.
        if (in.at_end()) break;
        QV_TRY_ASSIGN(ParsedType t, parse_type(in));
        tuple.elems.push(std::move(t));
    }
    return ParsedType{std::move(tuple)};
}

// SliceType → [ Type ]      ArrayType → [ Type ; Expression ]
Result<ParsedType> parse_slice_or_array(ParseStream& s) {
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Bracket));
    ParseStream& in = g.content;
    QV_TRY_ASSIGN(ParsedType elem, parse_type(in));
    // The end of the group right after the element type decides for a slice. Anything else must be
    // `;` and a length, as in `[u8; 4]`.
    if (in.at_end()) return ParsedType{TypeSlice{g.delim, Box<ParsedType>(std::move(elem))}};
    TypeArray a;
    a.brackets = g.delim;
    a.elem = Box<ParsedType>(std::move(elem));
    QV_TRY_ASSIGN(a.semi, parse_punct1(in, ';'));
    QV_TRY_ASSIGN(a.len, parse_expression_boxed(in));
    return ParsedType{std::move(a)};
}

// ReferenceType → & Lifetime? mut? TypeNoBounds
Result<ParsedType> parse_reference_type(ParseStream& s) {
    TypeReference r;
    QV_TRY_ASSIGN(r.ampersand, parse_punct1(s, '&'));
    if (peek_lifetime(s)) {
        QV_TRY_ASSIGN(r.lifetime, parse_lifetime(s));
    }
    r.mutability = parse_optional_keyword(s, "mut");
    // The target is read without `+`, so in `&A + B` the reference covers `A` alone and `+ B`
    // stays in the stream. A list of bounds behind a reference needs parentheses, as in `&(dyn A +
    // B)`.
    QV_TRY_ASSIGN(ParsedType elem, parse_type_no_bounds(s));
    r.elem = Box<ParsedType>(std::move(elem));
    return ParsedType{std::move(r)};
}

// RawPointerType → * ( mut | const ) TypeNoBounds
Result<ParsedType> parse_raw_pointer_type(ParseStream& s) {
    TypePtr p;
    QV_TRY_ASSIGN(p.star, parse_punct1(s, '*'));
    // One of the two words is required, so `*T` is an error. The keyword is copied out of the
    // cursor before the stream moves past it.
    if (s.peek_keyword("mut") || s.peek_keyword("const")) {
        p.mutability = *s.cursor().ident();
        s.advance_to(s.cursor().next());
    } else {
        return s.error("expected `mut` or `const` keyword in raw pointer type");
    }
    QV_TRY_ASSIGN(ParsedType elem, parse_type_no_bounds(s));
    p.elem = Box<ParsedType>(std::move(elem));
    return ParsedType{std::move(p)};
}

// MaybeNamedParam → OuterAttribute* ( ( IDENTIFIER | _ ) : )? Type
bool peek_param_name(const ParseStream& s) {
    const Ident* id = s.cursor().ident();
    if (!id) return false;
    ParseStream fork = s.fork();
    fork.advance_to(fork.cursor().next());
    return peek_punct1(fork, ':');
}

// BareFunctionType → ForLifetimes? FunctionTypeQualifiers fn ( FunctionParametersMaybeNamedVariadic? ) BareFunctionReturnType?
Result<ParsedType> parse_bare_fn_after_lifetimes(ParseStream& s, std::optional<BoundLifetimes> lifetimes) {
    // Lifetimes come in as an argument because parse_for_type has already consumed them. Without a
    // `for<..>` the caller passes nullopt.
    TypeBareFn f;
    f.lifetimes = std::move(lifetimes);
    f.unsafety = parse_optional_keyword(s, "unsafe");
    QV_TRY_ASSIGN(f.abi, parse_optional_abi(s));
    QV_TRY_ASSIGN(f.fn_token, s.parse_keyword("fn"));
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Parenthesis));
    f.paren = g.delim;
    ParseStream& in = g.content;
    while (!in.at_end()) {
        // Attributes come before the name, and whether they belong to a parameter or to the `...`
        // is known only later. They are held in a local and moved into whichever node is built.
        QV_TRY_ASSIGN(std::vector<ParsedAttribute> attrs, parse_outer_attributes(in));
        std::optional<std::pair<Ident, Punct>> name;
        bool named_variadic = false;
        if (peek_param_name(in)) {
            Ident id = *in.cursor().ident();
            ParseStream fork = in.fork();
            fork.advance_to(fork.cursor().next());
            // peek_param_name has just seen the identifier and the colon, so both dereferences
            // hold. Name and colon are consumed together when `in` catches up with the fork.
            Punct colon = *parse_optional_punct1(fork, ':');
            named_variadic = fork.peek_punct("...");
            in.advance_to(fork);
            name = std::make_pair(id, colon);
        }
        // Covers both `...` and `args: ...`. The variadic must come last: one comma may follow it,
        // but any further token is an error. It is stored apart from `inputs`, so `fn(u8, ...)`
        // has one input and one separator, and that separator is the comma before the dots.
        if (named_variadic || in.peek_punct("...")) {
            BareVariadic v;
            v.attributes = std::move(attrs);
            v.name = std::move(name);
            v.dots = *in.parse_optional_punct("...");
            v.comma = parse_optional_punct1(in, ',');
            f.variadic = std::move(v);
            if (!in.at_end()) return in.error("expected `)`");
            break;
        }
        QV_TRY_ASSIGN(ParsedType t, parse_type(in));
        f.inputs.push(BareFnArg{std::move(attrs), std::move(name), Box<ParsedType>(std::move(t))});
        // A parameter list may end after a parameter or after its comma, since the loop condition
        // catches the second case.
        if (in.at_end()) break;
        QV_TRY_ASSIGN(PunctToken comma, in.parse_punct(","));
        f.inputs.push_separator(comma);
    }
    if (s.peek_punct("->")) {
        ReturnType r;
        r.arrow = *s.parse_optional_punct("->");
        // The return type takes no `+`, so in `fn() -> A + B` the function type ends at `A`, and
        // the `+` is left to whoever asked for the type.
        QV_TRY_ASSIGN(ParsedType t, parse_type_no_bounds(s));
        r.type = Box<ParsedType>(std::move(t));
        f.output = std::move(r);
    }
    return ParsedType{std::move(f)};
}

// ImplTraitType → impl TypeParamBounds     ImplTraitTypeOneBound → impl TraitBound
Result<ParsedType> parse_impl_trait_type(ParseStream& s, bool allow_plus) {
    TypeImplTrait t;
    QV_TRY_ASSIGN(t.impl_token, s.parse_keyword("impl"));
    QV_TRY_ASSIGN(t.bounds, parse_bounds(s, allow_plus));
    // parse_bounds returns an empty list when no bound follows, so a lone `impl` is caught here.
    if (t.bounds.empty()) return s.error("at least one trait must be specified");
    return ParsedType{std::move(t)};
}

// TraitObjectType → dyn? TypeParamBounds     TraitObjectTypeOneBound → dyn? TraitBound
Result<ParsedType> parse_trait_object_type(ParseStream& s, bool allow_plus) {
    TypeTraitObject t;
    // `dyn` is optional because this also serves types that start directly with a lifetime, `?`,
    // `~` or `for<..>`.
    t.dyn_token = parse_optional_keyword(s, "dyn");
    QV_TRY_ASSIGN(t.bounds, parse_bounds(s, allow_plus));
    if (t.bounds.empty()) return s.error("at least one trait is required for an object type");
    return ParsedType{std::move(t)};
}

// A type in an invisible group (`$t:ty`), when the group holds exactly one type.
std::optional<ParsedType> parse_type_group(ParseStream& s) {
    ParseStream fork = s.fork();
    Result<GroupStream> g = fork.parse_invisible_group();
    if (!g.ok()) return std::nullopt;
    Result<ParsedType> inner = parse_type(g.value().content);
    // Leftover tokens mean that the group holds more than a type, so wrapping it in a TypeGroup
    // would lose them.
    if (!inner.ok() || !g.value().content.at_end()) return std::nullopt;
    DelimSpans delim = g.value().delim;
    s.advance_to(fork);
    return ParsedType{TypeGroup{delim, Box<ParsedType>(std::move(inner).value())}};
}

Result<ParsedType> parse_never_type(ParseStream& s) {
    QV_TRY_ASSIGN(Punct bang, parse_punct1(s, '!'));
    return ParsedType{TypeNever{bang}};
}

Result<ParsedType> parse_inferred_type(ParseStream& s) {
    // The caller must have peeked `_`, since the result is dereferenced without a check.
    Ident underscore = *parse_optional_keyword(s, "_");
    return ParsedType{TypeInfer{underscore}};
}

// `for<'a> fn(..)`, or `for<'a> Trait<'a>` (a bare trait object of old code).
Result<ParsedType> parse_for_type(ParseStream& s, bool allow_plus) {
    // What follows the lifetimes decides the node, so they are read on a fork first. For a
    // function type `s` jumps to the fork. Otherwise the fork is discarded and
    // parse_trait_object_type reads the same `for<..>` again as part of its first bound.
    ParseStream fork = s.fork();
    QV_TRY_ASSIGN(BoundLifetimes lifetimes, parse_for_lifetimes(fork));
    if (fork.peek_keyword("fn") || fork.peek_keyword("unsafe") || fork.peek_keyword("extern")) {
        s.advance_to(fork);
        return parse_bare_fn_after_lifetimes(s, std::move(lifetimes));
    }
    return parse_trait_object_type(s, allow_plus);
}

Result<ParsedType> parse_qualified_path_type(ParseStream& s) {
    // The result always has the path-type node, with the qualified self part filled in by the
    // callee. A following `+` is not looked at here.
    QV_TRY_ASSIGN(ParsedTypePath p, parse_qualified_path_rest(s, PathStyle::Type));
    return ParsedType{std::move(p)};
}

// TypePath, MacroInvocation, or the first bound of a bare trait object.
Result<ParsedType> parse_path_type(ParseStream& s, bool allow_plus) {
    QV_TRY_ASSIGN(ParsedPath path, parse_path(s, PathStyle::Type));
    // A `!` makes this a macro call only if a group comes directly after it. The `!=` test keeps a
    // comparison operator from being taken for the start of a call.
    if (s.peek_punct("!") && !s.peek_punct("!=") && s.cursor().next().group()) {
        QV_TRY_ASSIGN(ParsedMacroCall mac, parse_macro_call_after_path(s, std::move(path)));
        return ParsedType{TypeMacro{std::move(mac)}};
    }
    // The path is consumed by the time the `+` shows up, so it is wrapped as the first bound and
    // the rest of the list is read after it. With `allow_plus` false the plain path is returned
    // and the `+` stays unread.
    if (allow_plus && peek_punct1(s, '+')) return finish_bare_trait_object(s, bound_from_path(std::move(path)));
    return ParsedType{ParsedTypePath{std::nullopt, std::move(path)}};
}

// The dispatch holds no node of its own, so that each level of nesting costs
// only the frames of the branch taken (deep input must not exhaust the stack,
// also in unoptimised and sanitised builds).
Result<ParsedType> parse_type_impl(ParseStream& s, bool allow_plus) {
    // Held for the whole dispatch, so every nested type adds a level. Both public entry points
    // pass through here, which makes this the one place that limits the depth of types.
    NestingGuard guard(s);
    if (!guard.ok()) return guard.error();
    if (s.peek_invisible_group()) {
        // Tried before all other branches so that a `$t:ty` fragment stays one TypeGroup node. If
        // it does not fit, the checks below run on the same position.
        if (std::optional<ParsedType> g = parse_type_group(s)) return std::move(*g);
    }
    if (s.peek_group(Delimiter::Parenthesis)) return parse_paren_or_tuple(s, allow_plus);
    if (s.peek_group(Delimiter::Bracket)) return parse_slice_or_array(s);
    if (s.peek_punct("!")) return parse_never_type(s);
    if (s.peek_punct("*")) return parse_raw_pointer_type(s);
    if (s.peek_punct("&")) return parse_reference_type(s);
    if (s.peek_keyword("_")) return parse_inferred_type(s);
    // The qualifiers may stand before `fn`, so any of the three words commits to a function type.
    // A missing `fn` is then reported by parse_bare_fn_after_lifetimes.
    if (s.peek_keyword("fn") || s.peek_keyword("unsafe") || s.peek_keyword("extern")) {
        return parse_bare_fn_after_lifetimes(s, std::nullopt);
    }
    if (s.peek_keyword("for")) return parse_for_type(s, allow_plus);
    if (s.peek_keyword("impl")) return parse_impl_trait_type(s, allow_plus);
    // `dyn` is a keyword from the 2018 edition on: `dyn ::core::fmt::Debug`
    // is a trait object whose path has a leading `::`.
    if (s.peek_keyword("dyn") && !peek2_punct(s, "<")) {
        return parse_trait_object_type(s, allow_plus);
    }
    // These tokens can only begin a bound here, so they start a trait object without `dyn`, for
    // example `'a + Trait`.
    if (peek_lifetime(s) || s.peek_punct("?") || s.peek_punct("~")) return parse_trait_object_type(s, allow_plus);
    if (s.peek_punct("<")) return parse_qualified_path_type(s);
    if (peek_path_start(s)) return parse_path_type(s, allow_plus);
    return s.error("expected type");
}

}  // namespace

// Allows a list of bounds joined by `+`. Use parse_type_no_bounds where a following `+` belongs to
// the surrounding syntax, as the reference, raw pointer and return type parsers do.
Result<ParsedType> parse_type(ParseStream& s) { return parse_type_impl(s, true); }
Result<ParsedType> parse_type_no_bounds(ParseStream& s) { return parse_type_impl(s, false); }

// Writes a type back as tokens in source order, with the stored token nodes. An alternative
// without a branch in this chain would print nothing and raise no compile error, so a new type
// node needs its own branch.
void print(const ParsedType& node, TokenStream& out) {
    std::visit(
        [&](const auto& t) {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, ParsedTypePath>) {
                print(t, out);
            } else if constexpr (std::is_same_v<T, TypeReference>) {
                print(t.ampersand, out);
                print(t.lifetime, out);
                print(t.mutability, out);
                print(t.elem, out);
            } else if constexpr (std::is_same_v<T, TypePtr>) {
                print(t.star, out);
                print(t.mutability, out);
                print(t.elem, out);
            } else if constexpr (std::is_same_v<T, TypeSlice>) {
                // Bracketed and parenthesised forms fill a separate stream first, and print_group
                // then wraps it with the stored delimiters.
                TokenStream inner;
                print(t.elem, inner);
                print_group(t.brackets, std::move(inner), out);
            } else if constexpr (std::is_same_v<T, TypeArray>) {
                TokenStream inner;
                print(t.elem, inner);
                print(t.semi, inner);
                print(t.len, inner);
                print_group(t.brackets, std::move(inner), out);
            } else if constexpr (std::is_same_v<T, TypeTuple>) {
                TokenStream inner;
                // The separators are part of the list, so the comma of `(T,)` is printed again.
                // Without it the output would read back as a parenthesised type.
                print(t.elems, inner);
                print_group(t.paren, std::move(inner), out);
            } else if constexpr (std::is_same_v<T, TypeParen>) {
                TokenStream inner;
                print(t.elem, inner);
                print_group(t.paren, std::move(inner), out);
            } else if constexpr (std::is_same_v<T, TypeGroup>) {
                TokenStream inner;
                print(t.elem, inner);
                print_group(t.group, std::move(inner), out);
            } else if constexpr (std::is_same_v<T, TypeNever>) {
                print(t.bang, out);
            } else if constexpr (std::is_same_v<T, TypeInfer>) {
                print(t.underscore, out);
            } else if constexpr (std::is_same_v<T, TypeImplTrait>) {
                print(t.impl_token, out);
                print(t.bounds, out);
            } else if constexpr (std::is_same_v<T, TypeTraitObject>) {
                // A bare trait object has no `dyn` token, and none is added on output.
                print(t.dyn_token, out);
                print(t.bounds, out);
            } else if constexpr (std::is_same_v<T, TypeMacro>) {
                print(t.mac, out);
            } else if constexpr (std::is_same_v<T, TypeBareFn>) {
                print(t.lifetimes, out);
                print(t.unsafety, out);
                print(t.abi, out);
                print(t.fn_token, out);
                // Qualifiers and `fn` go straight to `out`, while the parameters collect in
                // `inner`. The group must be printed before the return type.
                TokenStream inner;
                for (size_t i = 0; i < t.inputs.items.size(); ++i) {
                    const BareFnArg& a = t.inputs.items[i];
                    print(a.attributes, inner);
                    if (a.name) {
                        print(a.name->first, inner);
                        print(a.name->second, inner);
                    }
                    print(a.type, inner);
                    if (i < t.inputs.separators.size()) print(t.inputs.separators[i], inner);
                }
                // The comma that separates the last parameter from the `...` has already been
                // printed with `inputs`. `variadic->comma` is the optional one after the dots.
                if (t.variadic) {
                    print(t.variadic->attributes, inner);
                    if (t.variadic->name) {
                        print(t.variadic->name->first, inner);
                        print(t.variadic->name->second, inner);
                    }
                    print(t.variadic->dots, inner);
                    print(t.variadic->comma, inner);
                }
                print_group(t.paren, std::move(inner), out);
                print(t.output, out);
            }
        },
        node.kind);
}

}  // namespace qv
