// Lifetimes, attributes, visibility, paths and generic arguments, macro
// invocations, and the token-level printing that every node uses.
#include "syntax/tree_types_detail.h"

namespace qv {

using namespace detail;

// ---------------------------------------------------------------------------
// Token helpers

namespace detail {

// Tests a single character and ignores spacing, so it can take the first half of a longer
// operator: on `>>`, asking for `>` consumes one and leaves the other. Nested generic arguments
// depend on that. On a mismatch the stream has not moved.
Result<Punct> parse_punct1(ParseStream& s, char ch) {
    const Punct* p = s.cursor().punct();
    if (!p || p->ch != ch) return s.error_without_prefix(std::string("expected `") + ch + "`");
    Punct out = *p;
    s.advance_to(s.cursor().next());
    return out;
}

// Same test as parse_punct1, but a mismatch is an ordinary outcome: nullopt, with the stream left
// where it was. It too will split a joint operator, so callers that must not do so ask peek_punct1
// first.
std::optional<Punct> parse_optional_punct1(ParseStream& s, char ch) {
    const Punct* p = s.cursor().punct();
    if (!p || p->ch != ch) return std::nullopt;
    Punct out = *p;
    s.advance_to(s.cursor().next());
    return out;
}

// Answers whether `ch` stands as an operator of its own rather than as the start of a longer one.
// Spacing alone cannot settle this, because a joint `|` begins `||` but is also joint in `|&x`, so
// the following character is checked against the operators `ch` can begin.
bool peek_punct1(const ParseStream& s, char ch) {
    Cursor c = s.cursor();
    const Punct* p = c.punct();
    if (!p || p->ch != ch) return false;
    if (p->spacing == Spacing::Alone) return true;
    const Punct* q = c.next().punct();
    if (!q) return true;
    switch (ch) {
        // Rejects `==` and `=>`. Something like `=&` still passes, since those two characters do
        // not form one operator.
        case '=': return q->ch != '=' && q->ch != '>';
        case ':': return q->ch != ':';
        case '|': return q->ch != '|' && q->ch != '=';
        case '&': return q->ch != '&' && q->ch != '=';
        default: return true;
    }
}

// The lookahead skips exactly one token, and punctuation is stored one character per token. It
// therefore suits a current token that is an identifier. Past a `::` two steps are needed, as the
// path code below takes.
bool peek2_punct(const ParseStream& s, std::string_view chars) { return s.cursor().next().is_punct(chars); }

bool peek2_keyword(const ParseStream& s, std::string_view word) { return s.cursor().next().is_ident(word); }

// The peek guarantees that an identifier token is present, which makes the dereference below
// valid. Keywords are plain identifier tokens here, so the token can be kept as an Ident and
// printed back with its span.
std::optional<Ident> parse_optional_keyword(ParseStream& s, std::string_view word) {
    if (!s.peek_keyword(word)) return std::nullopt;
    Ident id = *s.cursor().ident();
    s.advance_to(s.cursor().next());
    return id;
}

}  // namespace detail

void print(const Ident& token, TokenStream& out) { out.push(TokenTree(token)); }
void print(const Punct& token, TokenStream& out) { out.push(TokenTree(token)); }
// A compound operator is kept as separate characters and goes out as one tree per character.
void print(const PunctToken& token, TokenStream& out) {
    for (uint8_t i = 0; i < token.len; ++i) out.push(TokenTree(token.chars[i]));
}
void print(const Literal& token, TokenStream& out) { out.push(TokenTree(token)); }

// Rebuilds the group from the delimiter and the three spans kept at parse time, so printed tokens
// still point at their source. `inner` is taken by value: a temporary stream can be moved in,
// while a stream owned by a node is copied and the node stays intact.
void print_group(const DelimSpans& delim, TokenStream inner, TokenStream& out) {
    Group g;
    g.delimiter = delim.delimiter;
    g.stream = std::move(inner);
    g.span = delim.span;
    g.open = delim.open;
    g.close = delim.close;
    out.push(TokenTree(std::move(g)));
}

// ---------------------------------------------------------------------------
// Lifetime → LIFETIME_OR_LABEL | 'static | '_

bool peek_lifetime(const ParseStream& s) {
    // A lifetime arrives as two tokens, an apostrophe and an identifier. Since keywords are
    // identifier tokens too, `'static` and `'_` need no special case.
    Cursor c = s.cursor();
    const Punct* p = c.punct();
    return p && p->ch == '\'' && c.next().ident() != nullptr;
}

Result<Lifetime> parse_lifetime(ParseStream& s) {
    // The peek vouches for both tokens, so the two dereferences below cannot hit null, and a
    // failure is reported before anything has been consumed.
    if (!peek_lifetime(s)) return s.error("expected lifetime");
    Lifetime out;
    out.apostrophe = *s.cursor().punct();
    s.advance_to(s.cursor().next());
    out.ident = *s.cursor().ident();
    s.advance_to(s.cursor().next());
    return out;
}

void print(const Lifetime& node, TokenStream& out) {
    print(node.apostrophe, out);
    print(node.ident, out);
}

// ---------------------------------------------------------------------------
// OuterAttribute → # [ Attr ]      InnerAttribute → # ! [ Attr ]

namespace {

// For `#![..]` the token after `#` is a `!`, not a group, so this returns false and the outer
// attribute loop stops in front of an inner attribute.
bool peek_outer_attribute(const ParseStream& s) {
    Cursor c = s.cursor();
    const Punct* p = c.punct();
    if (!p || p->ch != '#') return false;
    const Group* g = c.next().group();
    return g && g->delimiter == Delimiter::Bracket;
}

// Shared by both attribute forms. For an outer attribute `bang` stays unset, which is how printing
// tells the two apart. The bracket contents are kept as raw tokens and not interpreted here.
Result<ParsedAttribute> parse_attribute(ParseStream& s, bool inner) {
    ParsedAttribute out;
    QV_TRY_ASSIGN(out.pound, parse_punct1(s, '#'));
    if (inner) {
        QV_TRY_ASSIGN(out.bang, parse_punct1(s, '!'));
    }
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Bracket));
    out.brackets = g.delim;
    out.tokens = g.content.parse_rest();
    return out;
}

}  // namespace

// All three tokens must match before the answer is yes, so `#!` followed by anything but a bracket
// group is left unread and causes no error.
bool peek_inner_attribute(const ParseStream& s) {
    Cursor c = s.cursor();
    const Punct* p = c.punct();
    if (!p || p->ch != '#') return false;
    c = c.next();
    const Punct* bang = c.punct();
    if (!bang || bang->ch != '!') return false;
    const Group* g = c.next().group();
    return g && g->delimiter == Delimiter::Bracket;
}

// No attributes is a success with an empty vector. Once the peek has matched, a failure inside
// parse_attribute ends the whole call and the attributes gathered so far are dropped.
Result<std::vector<ParsedAttribute>> parse_outer_attributes(ParseStream& s) {
    std::vector<ParsedAttribute> out;
    while (peek_outer_attribute(s)) {
        QV_TRY_ASSIGN(ParsedAttribute a, parse_attribute(s, false));
        out.push_back(std::move(a));
    }
    return out;
}

Result<std::vector<ParsedAttribute>> parse_inner_attributes(ParseStream& s) {
    std::vector<ParsedAttribute> out;
    while (peek_inner_attribute(s)) {
        QV_TRY_ASSIGN(ParsedAttribute a, parse_attribute(s, true));
        out.push_back(std::move(a));
    }
    return out;
}

void print(const ParsedAttribute& node, TokenStream& out) {
    print(node.pound, out);
    print(node.bang, out);
    print_group(node.brackets, node.tokens, out);
}

void print(const std::vector<ParsedAttribute>& attributes, TokenStream& out) {
    for (const ParsedAttribute& a : attributes) print(a, out);
}

// ---------------------------------------------------------------------------
// Visibility → pub | pub ( crate ) | pub ( self ) | pub ( super ) | pub ( in SimplePath )

Result<ParsedVisibility> parse_visibility(ParseStream& s) {
    // Absent visibility is not an error: the default value is returned and nothing is consumed.
    ParsedVisibility out;
    if (s.peek_keyword("crate") && !peek2_punct(s, "::")) {
        // `crate fn f()`: the shorthand of older unstable code. `crate` alone
        // before an item keyword; never `crate::path`.
        out.kind = ParsedVisibility::Kind::CrateShort;
        // The `crate` keyword is stored in the `pub` slot, so print emits it without having to
        // look at `kind`.
        out.pub_token = *s.cursor().ident();
        s.advance_to(s.cursor().next());
        return out;
    }
    if (!s.peek_keyword("pub")) return out;
    out.kind = ParsedVisibility::Kind::Public;
    out.pub_token = *s.cursor().ident();
    s.advance_to(s.cursor().next());
    if (!s.peek_group(Delimiter::Parenthesis)) return out;

    // `pub (crate)`, but not the tuple field type in `struct S(pub (u8, u8))`.
    ParseStream fork = s.fork();
    // The parentheses are read on the fork only. Every early return below that yields a value
    // leaves `s` just after `pub`, with the group unread for the type parser; the group is
    // consumed only by the advance_to(fork) at the end.
    QV_TRY_ASSIGN(GroupStream g, fork.parse_group(Delimiter::Parenthesis));
    ParseStream& in = g.content;
    // The kind is held in a local until the whole restriction has been accepted. The fallback
    // returns below thus still report plain Public.
    ParsedVisibility::Kind kind;
    // `in` is a reserved word and cannot start a type, so from here on the parentheses must be a
    // restriction. Problems are reported as errors instead of falling back to a tuple field.
    if (in.peek_keyword("in")) {
        kind = ParsedVisibility::Kind::Restricted;
        out.in_token = *in.cursor().ident();
        in.advance_to(in.cursor().next());
        QV_TRY_ASSIGN(out.path, parse_path(in, PathStyle::Mod));
        if (!in.at_end()) return in.error("expected `)`");
    } else {
        const Ident* id = in.cursor().ident();
        // A restriction without `in` is exactly one identifier. `()` fails the first test and
        // `(u8, u8)` the second, because more tokens follow `u8`.
        if (!id || !in.cursor().next().eof()) {
            out.in_token.reset();
            return out;
        }
        // A lone identifier may still be a type, as in `pub (u8)`. Only these three words make it
        // a restriction.
        if (id->text == "crate") kind = ParsedVisibility::Kind::Crate;
        else if (id->text == "self") kind = ParsedVisibility::Kind::Self_;
        else if (id->text == "super") kind = ParsedVisibility::Kind::Super;
        else return out;
        // The single word is stored as a path of one segment, so print and other readers find the
        // scope in `path` for the short forms as well as for `in some::path`.
        ParsedPath path;
        path.segments.push(PathSegment{*id, {}});
        in.advance_to(in.cursor().next());
        out.path = std::move(path);
    }
    out.kind = kind;
    out.paren = g.delim;
    s.advance_to(fork);
    return out;
}

void print(const ParsedVisibility& node, TokenStream& out) {
    print(node.pub_token, out);
    // `paren` is set only once a restriction was accepted, so plain `pub` and the `crate`
    // shorthand stop after their keyword. For `pub(crate)` there is no `in` token and the word
    // inside comes from `path`.
    if (node.paren) {
        TokenStream inner;
        print(node.in_token, inner);
        print(node.path, inner);
        print_group(*node.paren, std::move(inner), out);
    }
}

// ---------------------------------------------------------------------------
// Paths
//
// SimplePath        → ::? SimplePathSegment ( :: SimplePathSegment )*
// PathInExpression  → ::? PathExprSegment ( :: PathExprSegment )*
// PathExprSegment   → PathIdentSegment ( :: GenericArgs )?
// TypePath          → ::? TypePathSegment ( :: TypePathSegment )*
// TypePathSegment   → PathIdentSegment ( ::? ( GenericArgs | TypePathFn ) )?
// PathIdentSegment  → IDENTIFIER | super | self | Self | crate | $crate

namespace {

bool is_path_ident(const Ident& id) {
    const std::string& t = id.text;
    if (!is_keyword(t)) return true;
    return t == "super" || t == "self" || t == "Self" || t == "crate";
}

// A name starting with `$`, as in `$crate`, counts as a path identifier whatever is_keyword says
// about it.
bool peek_path_ident(const ParseStream& s) {
    const Ident* id = s.cursor().ident();
    return id && (is_path_ident(*id) || (!id->text.empty() && id->text[0] == '$'));
}

// Two kinds of failure: without an identifier the error is raised at the stream position, while a
// keyword such as `fn` gets an error on its own span that names it. The keyword is not consumed in
// that case.
Result<Ident> parse_path_ident_segment(ParseStream& s) {
    const Ident* id = s.cursor().ident();
    if (!id) return s.error("expected identifier");
    if (!is_path_ident(*id) && !(id->text[0] == '$')) {
        return SyntaxError(id->span, "expected identifier, found keyword `" + id->text + "`");
    }
    Ident out = *id;
    s.advance_to(s.cursor().next());
    return out;
}

// `<` that opens generic arguments (not `<=`, `<-` or `<<=`).
bool peek_generic_args_open(const ParseStream& s) {
    Cursor c = s.cursor();
    const Punct* p = c.punct();
    if (!p || p->ch != '<') return false;
    // Only a joint neighbour can form an operator, so `< =` with a space still opens arguments. A
    // second `<` is accepted, since the first argument may be a qualified path, as in `Vec<<T as
    // Tr>::Out>`.
    if (p->spacing == Spacing::Joint) {
        const Punct* q = c.next().punct();
        if (q && (q->ch == '=' || q->ch == '-')) return false;
    }
    return true;
}

// TypePathFn → ( TypePathFnInputs? ) ( -> TypeNoBounds )?
Result<ParenthesizedArgs> parse_type_path_fn(ParseStream& s) {
    // Reads the `(A, B) -> C` sugar of the `Fn` traits. The inputs come from the group's own
    // stream, whereas the arrow and the return type are read from `s` after the group.
    ParenthesizedArgs out;
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Parenthesis));
    out.paren = g.delim;
    ParseStream& in = g.content;
    while (!in.at_end()) {
        QV_TRY_ASSIGN(ParsedType t, parse_type(in));
        out.inputs.push(std::move(t));
        // Leaving here means the last input had no comma. With a trailing comma the separator is
        // pushed first and the loop condition ends the list.
        if (in.at_end()) break;
        QV_TRY_ASSIGN(PunctToken comma, in.parse_punct(","));
        out.inputs.push_separator(comma);
    }
    if (s.peek_punct("->")) {
        ReturnType r;
        r.arrow = *s.parse_optional_punct("->");
        // The return type is parsed without bounds, so in `dyn Fn() -> u8 + Send` the `+ Send` is
        // left for the enclosing bound list.
        QV_TRY_ASSIGN(ParsedType t, parse_type_no_bounds(s));
        r.type = Box<ParsedType>(std::move(t));
        out.output = std::move(r);
    }
    return out;
}

Result<PathSegment> parse_path_segment(ParseStream& s, PathStyle style) {
    PathSegment seg;
    QV_TRY_ASSIGN(seg.ident, parse_path_ident_segment(s));
    // The style decides what may follow the name. Mod paths take nothing, Expression paths take
    // arguments only after `::`, because a bare `<` could be a comparison, and Type paths take
    // them with or without `::`, plus the parenthesised form.
    if (style == PathStyle::Mod) return seg;
    // `::` is two tokens, so two steps lead to the token behind it. The `::` is not consumed
    // unless a `<` follows; in `a::b` it has to stay for the segment loop.
    bool turbofish = s.peek_punct("::") && [&] {
        Cursor c = s.cursor().next().next();
        const Punct* p = c.punct();
        return p && p->ch == '<';
    }();
    if (turbofish || (style == PathStyle::Type && peek_generic_args_open(s))) {
        std::optional<PunctToken> colon2;
        if (turbofish) colon2 = s.parse_optional_punct("::");
        QV_TRY_ASSIGN(AngleBracketedArgs args, parse_generic_args(s));
        // parse_generic_args starts at the `<`, so the `::` consumed above has to be attached
        // afterwards. Without it `a::<T>` would print as `a<T>`.
        args.colon2 = colon2;
        seg.arguments.kind = std::move(args);
    } else if (style == PathStyle::Type) {
        // Parentheses belong to the segment only in Type style. In Expression style they stay
        // unread, which lets the pattern parser take `Some(x)` as a path followed by a group.
        bool colon_paren = s.peek_punct("::") && [&] {
            const Group* g = s.cursor().next().next().group();
            return g && g->delimiter == Delimiter::Parenthesis;
        }();
        if (colon_paren || s.peek_group(Delimiter::Parenthesis)) {
            std::optional<PunctToken> colon2;
            if (colon_paren) colon2 = s.parse_optional_punct("::");
            QV_TRY_ASSIGN(ParenthesizedArgs args, parse_type_path_fn(s));
            args.colon2 = colon2;
            seg.arguments.kind = std::move(args);
        }
    }
    return seg;
}

// Whether `::` continues the path with another segment (and not, e.g., a
// `::*` or `::{` of a use tree, which the use parser reads itself).
bool peek_path_continues(const ParseStream& s) {
    // A true result also guarantees that the `::` is there, so callers dereference
    // parse_optional_punct("::") without a check.
    if (!s.peek_punct("::")) return false;
    Cursor c = s.cursor().next().next();
    const Ident* id = c.ident();
    return id && (is_path_ident(*id) || id->text[0] == '$');
}

}  // namespace

namespace {
// Declared ahead of its definition because segments, arguments and types print one another
// recursively.
void print_parenthesized(const ParenthesizedArgs& node, TokenStream& out);
void print_segment(const PathSegment& seg, TokenStream& out) {
    print(seg.ident, out);
    // The arguments are a variant, so at most one of these two lines prints. A bare segment such
    // as `a` matches neither.
    if (const auto* a = std::get_if<AngleBracketedArgs>(&seg.arguments.kind)) print(*a, out);
    if (const auto* p = std::get_if<ParenthesizedArgs>(&seg.arguments.kind)) print_parenthesized(*p, out);
}
}  // namespace

namespace detail {

// The leading `::` is a parameter because callers have already read it. The loop keeps one
// separator fewer than segments, so `a::b::c` gives three segments and two separators, and the
// printers index separators by that rule.
Result<ParsedPath> parse_path_after_leading(ParseStream& s, PathStyle style, std::optional<PunctToken> leading) {
    ParsedPath out;
    out.leading_colon = leading;
    QV_TRY_ASSIGN(PathSegment first, parse_path_segment(s, style));
    out.segments.push(std::move(first));
    while (peek_path_continues(s)) {
        out.segments.push_separator(*s.parse_optional_punct("::"));
        QV_TRY_ASSIGN(PathSegment seg, parse_path_segment(s, style));
        out.segments.push(std::move(seg));
    }
    return out;
}

// QualifiedPathType → < Type ( as TypePath )? >, then ( :: Segment )+
Result<ParsedTypePath> parse_qualified_path_rest(ParseStream& s, PathStyle style) {
    // Trait path and trailing segments go into one flat path, with `position` marking where the
    // `>` belongs. `<T as a::B>::C::D` becomes the segments a, B, C, D with position 2.
    ParsedTypePath out;
    QSelf q;
    QV_TRY_ASSIGN(q.lt, parse_punct1(s, '<'));
    QV_TRY_ASSIGN(ParsedType self_type, parse_type(s));
    q.type = Box<ParsedType>(std::move(self_type));
    ParsedPath path;
    if (s.peek_keyword("as")) {
        q.as_token = *s.cursor().ident();
        s.advance_to(s.cursor().next());
        std::optional<PunctToken> leading = s.parse_optional_punct("::");
        QV_TRY_ASSIGN(path, parse_path_after_leading(s, PathStyle::Type, leading));
        // Has to be taken before the trailing segments are added, while the size is still that of
        // the trait path alone.
        q.position = path.segments.size();
    }
    // Takes a single character, which matters for `<Vec<T>>::new`: the arguments of `Vec` close
    // with the first `>` of the pair and this line takes the second.
    QV_TRY_ASSIGN(q.gt, parse_punct1(s, '>'));
    QV_TRY_ASSIGN(PunctToken colon2, s.parse_punct("::"));
    // After `as` the `::` joins the trait path to the next segment, so it is a separator. In
    // `<T>::C` no segment precedes it, and pushing a separator would shift the pairing by one, so
    // it is kept as the leading colon.
    if (q.as_token) {
        path.segments.push_separator(colon2);
    } else {
        path.leading_colon = colon2;
    }
    // At least one segment must follow the `>`. More are optional and are collected by the loop.
    QV_TRY_ASSIGN(PathSegment seg, parse_path_segment(s, style));
    path.segments.push(std::move(seg));
    while (peek_path_continues(s)) {
        path.segments.push_separator(*s.parse_optional_punct("::"));
        QV_TRY_ASSIGN(PathSegment next, parse_path_segment(s, style));
        path.segments.push(std::move(next));
    }
    out.qself = std::move(q);
    out.path = std::move(path);
    return out;
}

void print_path_with_qself(const std::optional<QSelf>& qself, const ParsedPath& path, TokenStream& out) {
    if (!qself) {
        print(path, out);
        return;
    }
    print(qself->lt, out);
    print(qself->type, out);
    // Without a trait the `::` after `>` is stored as the path's leading colon, so closing the
    // bracket and then printing the path gives the right order.
    if (!qself->as_token) {
        print(qself->gt, out);
        print(path, out);
        return;
    }
    size_t pos = qself->position;
    print(*qself->as_token, out);
    // With `as`, a leading colon belongs to the trait path, as in `<T as ::a::B>::C`, and is
    // printed inside the brackets.
    print(path.leading_colon, out);
    for (size_t i = 0; i < path.segments.size(); ++i) {
        // The `>` has to come out before the separator of the same index. For `<T as a::B>::C` the
        // position is 2: a, then `::` B, and at i = 2 first `>`, then `::`, then C.
        if (i == pos) print(qself->gt, out);
        if (i > 0) print(path.segments.separators[i - 1], out);
        print_segment(path.segments.items[i], out);
    }
    // The parser always adds a segment past `position`, so this closes the bracket only for a tree
    // that was built in some other way.
    if (pos >= path.segments.size()) print(qself->gt, out);
}

}  // namespace detail

bool peek_path_start(const ParseStream& s) {
    // After `::` any identifier will do, keywords included. A wrong keyword is then reported by
    // parse_path_ident_segment with a precise message.
    return peek_path_ident(s) || (s.peek_punct("::") && [&] {
               const Ident* id = s.cursor().next().next().ident();
               return id != nullptr;
           }()) || (s.peek_punct("<") && !s.peek_punct("<="));
}

Result<ParsedPath> parse_path(ParseStream& s, PathStyle style) {
    std::optional<PunctToken> leading = s.parse_optional_punct("::");
    return parse_path_after_leading(s, style, leading);
}

Result<ParsedTypePath> parse_qualified_path(ParseStream& s, PathStyle style) {
    // A leading `<` can only be a qualified self type here. All other paths leave `qself` empty,
    // which print_path_with_qself takes as the signal to print a plain path.
    if (s.peek_punct("<")) return parse_qualified_path_rest(s, style);
    ParsedTypePath out;
    QV_TRY_ASSIGN(out.path, parse_path(s, style));
    return out;
}

// GenericArgs → < > | < ( GenericArg , )* GenericArg ,? >
// GenericArg  → Lifetime | Type | GenericArgsConst | GenericArgsBinding | GenericArgsBounds
namespace {

// Whether `Ident <..>? =` or `Ident <..>? :` follows (an associated type
// binding or constraint), by scanning tokens: `<` and `>` are counted, the
// `>` of `->` is not.
bool peek_binding_or_constraint(Cursor c) {
    // The cursor is a copy, so the scan consumes nothing. It starts on the identifier and steps
    // over it first.
    c = c.next();
    if (c.is_punct("<") && !c.is_punct("<=")) {
        int depth = 0;
        bool after_minus = false;
        for (; !c.eof(); c = c.next()) {
            const Punct* p = c.punct();
            if (p && p->ch == '<') ++depth;
            // Closers are counted one character at a time, so for `A<B<C>> =` the depth runs 1, 2,
            // 1, 0 and the scan stops on the last `>`. The decrement sits behind the other tests,
            // so the `>` of an arrow never reaches it.
            if (p && p->ch == '>' && !after_minus && --depth == 0) break;
            if (!p && !c.token_tree()) return false;
            // Gives up at a `;`, which keeps an unmatched `<` from dragging the scan through the
            // statements that follow.
            if (p && p->ch == ';') return false;
            after_minus = p && p->ch == '-' && p->spacing == Spacing::Joint;
        }
        if (c.eof()) return false;
        c = c.next();
    }
    const Punct* p = c.punct();
    if (!p) return false;
    // `==` and `=>` do not introduce a binding, and the `::` test below sends `Item::Out` to the
    // type parser as a path.
    if (p->ch == '=') return !c.is_punct("==") && !c.is_punct("=>");
    if (p->ch == ':') return !c.is_punct("::");
    return false;
}

Result<GenericArgument> parse_generic_arg(ParseStream& s) {
    // The order of the tests matters. What can be recognised by its first token comes first, then
    // the binding scan, and a type is the fallback. A bare name such as `N` ends up as a type,
    // even if it turns out to name a constant, because the tokens cannot tell.
    GenericArgument out;
    if (peek_lifetime(s)) {
        QV_TRY_ASSIGN(Lifetime lt, parse_lifetime(s));
        out.kind = std::move(lt);
        return out;
    }
    // None of these can begin a type, so one token of lookahead is enough to choose a constant
    // argument.
    if (s.peek_literal() || s.peek_punct("-") || s.peek_group(Delimiter::Brace) || s.peek_keyword("true") ||
        s.peek_keyword("false")) {
        ConstArgument c;
        QV_TRY_ASSIGN(c.expr, parse_const_argument_expression(s));
        out.kind = std::move(c);
        return out;
    }
    // GenericArgsBinding → IDENTIFIER GenericArgs? = Type
    // GenericArgsBounds  → IDENTIFIER GenericArgs? : TypeParamBounds
    // Told from a type by scanning the tokens, so that nested arguments are
    // parsed once.
    if (s.peek_ident() && peek_binding_or_constraint(s.cursor())) {
        Ident ident = *s.cursor().ident();
        s.advance_to(s.cursor().next());
        std::optional<AngleBracketedArgs> generics;
        if (peek_generic_args_open(s)) {
            QV_TRY_ASSIGN(generics, parse_generic_args(s));
        }
        // The scan has already established that `=` or `:` comes next, so failing this test means
        // a constraint such as `Item: A + B`.
        if (peek_punct1(s, '=')) {
            Punct eq = *parse_optional_punct1(s, '=');
            // Same test as for a positional constant: `N = 3` becomes an AssocConst and `Item =
            // u8` an AssocType. A named constant on the right side is read as a type.
            if (s.peek_literal() || s.peek_punct("-") || s.peek_group(Delimiter::Brace) || s.peek_keyword("true") ||
                s.peek_keyword("false")) {
                AssocConst c{ident, std::move(generics), eq, {}};
                QV_TRY_ASSIGN(c.value, parse_const_argument_expression(s));
                out.kind = std::move(c);
                return out;
            }
            QV_TRY_ASSIGN(ParsedType t, parse_type(s));
            out.kind = AssocType{ident, std::move(generics), eq, Box<ParsedType>(std::move(t))};
            return out;
        }
        Constraint c{ident, std::move(generics), {}, {}};
        QV_TRY_ASSIGN(c.colon, parse_punct1(s, ':'));
        QV_TRY_ASSIGN(c.bounds, parse_bounds(s, true));
        out.kind = std::move(c);
        return out;
    }
    QV_TRY_ASSIGN(ParsedType t, parse_type(s));
    out.kind = Box<ParsedType>(std::move(t));
    return out;
}

}  // namespace

// Generic arguments count as a level of nesting of their own: a level of
// `A<B<..>>` costs large frames in unoptimised, sanitised builds.
Result<AngleBracketedArgs> parse_generic_args(ParseStream& s) {
    NestingGuard guard(s);
    // Arguments can contain types that contain arguments again, so the recursion is bounded here
    // and input nested too deeply returns an error instead of exhausting the stack. The guard is a
    // local and stays alive for the whole call.
    if (!guard.ok()) return guard.error();
    AngleBracketedArgs out;
    QV_TRY_ASSIGN(out.lt, parse_punct1(s, '<'));
    // Checking for `>` at the top accepts both an empty `<>` and a trailing comma.
    while (!s.peek_punct(">")) {
        if (s.at_end()) return s.error("expected `>`");
        QV_TRY_ASSIGN(GenericArgument arg, parse_generic_arg(s));
        out.args.push(std::move(arg));
        if (s.peek_punct(">")) break;
        if (!s.peek_punct(",")) return s.error("expected `,` or `>`");
        QV_TRY_ASSIGN(PunctToken comma, s.parse_punct(","));
        out.args.push_separator(comma);
    }
    // Takes one `>` only. In `A<B<C>>` the inner call consumes the first and the outer call the
    // second, although the source wrote them as one `>>`.
    QV_TRY_ASSIGN(out.gt, parse_punct1(s, '>'));
    return out;
}

void print(const AngleBracketedArgs& node, TokenStream& out) {
    print(node.colon2, out);
    print(node.lt, out);
    print(node.args, out);
    print(node.gt, out);
}

void print(const ReturnType& node, TokenStream& out) {
    print(node.arrow, out);
    print(node.type, out);
}

namespace {
void print_parenthesized(const ParenthesizedArgs& node, TokenStream& out) {
    print(node.colon2, out);
    // Only the inputs go inside the group. The arrow and return type are printed after it,
    // mirroring parse_type_path_fn.
    TokenStream inner;
    print(node.inputs, inner);
    print_group(node.paren, std::move(inner), out);
    print(node.output, out);
}
}  // namespace

void print(const GenericArgument& node, TokenStream& out) {
    // The named forms are spelled out field by field in source order. The final branch hands
    // lifetimes and boxed types to their own print overloads.
    std::visit(
        [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, ConstArgument>) {
                print(a.expr, out);
            } else if constexpr (std::is_same_v<A, AssocType>) {
                print(a.ident, out);
                print(a.generics, out);
                print(a.eq, out);
                print(a.type, out);
            } else if constexpr (std::is_same_v<A, AssocConst>) {
                print(a.ident, out);
                print(a.generics, out);
                print(a.eq, out);
                print(a.value, out);
            } else if constexpr (std::is_same_v<A, Constraint>) {
                print(a.ident, out);
                print(a.generics, out);
                print(a.colon, out);
                print_bounds(a.bounds, out);
            } else {
                print(a, out);
            }
        },
        node.kind);
}

void print(const ParsedPath& node, TokenStream& out) {
    print(node.leading_colon, out);
    for (size_t i = 0; i < node.segments.items.size(); ++i) {
        if (i > 0) print(node.segments.separators[i - 1], out);
        print_segment(node.segments.items[i], out);
    }
}

void print(const ParsedTypePath& node, TokenStream& out) { print_path_with_qself(node.qself, node.path, out); }

// ---------------------------------------------------------------------------
// MacroInvocation → SimplePath ! DelimTokenTree

Result<ParsedMacroCall> parse_macro_call_after_path(ParseStream& s, ParsedPath path) {
    // The path is passed in because a macro call can be recognised only after its path has been
    // read and a `!` is seen.
    ParsedMacroCall out;
    out.path = std::move(path);
    QV_TRY_ASSIGN(out.bang, parse_punct1(s, '!'));
    // parse_token_tree is asked for a tree of any sort, so the check for a group has to come
    // first. Any delimiter is accepted, and the body is stored and printed back as it stands.
    if (!s.cursor().group()) return s.error("expected delimiter");
    QV_TRY_ASSIGN(out.group, s.parse_token_tree());
    return out;
}

void print(const ParsedMacroCall& node, TokenStream& out) {
    print(node.path, out);
    print(node.bang, out);
    out.push(node.group);
}

void print(const Abi& node, TokenStream& out) {
    print(node.extern_token, out);
    print(node.name, out);
}

namespace detail {
Result<std::optional<Abi>> parse_optional_abi(ParseStream& s) {
    // An empty optional inside a successful Result means there was no `extern`. An error can arise
    // only from reading the name.
    if (!s.peek_keyword("extern")) return std::optional<Abi>();
    Abi abi;
    abi.extern_token = *s.cursor().ident();
    s.advance_to(s.cursor().next());
    // The name is optional: for `extern fn` it stays unset and the stream stops before `fn`.
    if (s.peek_string_literal()) {
        QV_TRY_ASSIGN(abi.name, s.parse_literal());
    }
    return std::optional<Abi>(std::move(abi));
}
}  // namespace detail

}  // namespace qv
