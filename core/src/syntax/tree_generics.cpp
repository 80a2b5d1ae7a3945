// Generic parameters and where clauses.
//
// GenericParams → < ( GenericParam ( , GenericParam )* ,? )? >
// GenericParam  → OuterAttribute* ( LifetimeParam | TypeParam | ConstParam )
// WhereClause   → where ( WhereClauseItem , )* WhereClauseItem?
#include "syntax/tree_types_detail.h"

namespace qv {

using namespace detail;

namespace {

// LifetimeParam → Lifetime ( : LifetimeBounds )?
Result<LifetimeParam> parse_lifetime_param(ParseStream& s, std::vector<ParsedAttribute> attrs) {
    LifetimeParam out;
    // The attributes were read before the kind of parameter was known, so they are handed in
    // rather than parsed here.
    out.attributes = std::move(attrs);
    QV_TRY_ASSIGN(out.lifetime, parse_lifetime(s));
    if (peek_punct1(s, ':')) {
        out.colon = parse_optional_punct1(s, ':');
        QV_TRY_ASSIGN(out.bounds, parse_lifetime_bounds(s));
    }
    return out;
}

// TypeParam → IDENTIFIER ( : TypeParamBounds? )? ( = Type )?
Result<TypeParam> parse_type_param(ParseStream& s, std::vector<ParsedAttribute> attrs) {
    TypeParam out;
    out.attributes = std::move(attrs);
    QV_TRY_ASSIGN(out.ident, s.parse_ident());
    if (peek_punct1(s, ':')) {
        out.colon = parse_optional_punct1(s, ':');
        QV_TRY_ASSIGN(out.bounds, parse_bounds(s, true));
    }
    // The default is looked for only after the bounds, matching `T: Clone = u8`. Either part may
    // be missing, and its fields then stay empty.
    if (peek_punct1(s, '=')) {
        out.eq = parse_optional_punct1(s, '=');
        QV_TRY_ASSIGN(out.default_type, parse_type(s));
    }
    return out;
}

// ConstParam → const IDENTIFIER : Type ( = ( BlockExpression | IDENTIFIER | -? LiteralExpression ) )?
Result<ConstParam> parse_const_param(ParseStream& s, std::vector<ParsedAttribute> attrs) {
    ConstParam out;
    out.attributes = std::move(attrs);
    QV_TRY_ASSIGN(out.const_token, s.parse_keyword("const"));
    QV_TRY_ASSIGN(out.ident, s.parse_ident());
    // Unlike in a type parameter, the colon and the type are required, so a bare `const N` is an
    // error.
    QV_TRY_ASSIGN(out.colon, parse_punct1(s, ':'));
    QV_TRY_ASSIGN(out.type, parse_type(s));
    if (peek_punct1(s, '=')) {
        out.eq = parse_optional_punct1(s, '=');
        // The default takes a restricted form, not a full expression: in `<const N: usize = 3>` a
        // general expression parser could take the closing `>` for a comparison.
        QV_TRY_ASSIGN(out.default_value, parse_const_argument_expression(s));
    }
    return out;
}

}  // namespace

Result<ParsedGenerics> parse_generics(ParseStream& s) {
    ParsedGenerics out;
    // Having no generics is a success, not an error: the result is empty and nothing is consumed.
    // `<=` is ruled out so that its first character is not taken for an opening bracket.
    if (!s.peek_punct("<") || s.peek_punct("<=")) return out;
    out.lt = parse_optional_punct1(s, '<');
    while (!s.peek_punct(">")) {
        // Running out of tokens gets its own message; otherwise the longer error for an unknown
        // parameter would be reported.
        if (s.at_end()) return s.error("expected `>`");
        // Attributes may precede any kind of parameter, so they are read first and then moved into
        // whichever parser is chosen. The loop imposes no order among the kinds.
        QV_TRY_ASSIGN(std::vector<ParsedAttribute> attrs, parse_outer_attributes(s));
        GenericParam p;
        if (peek_lifetime(s)) {
            QV_TRY_ASSIGN(LifetimeParam lp, parse_lifetime_param(s, std::move(attrs)));
            p.kind = std::move(lp);
        } else if (s.peek_keyword("const")) {
            QV_TRY_ASSIGN(ConstParam cp, parse_const_param(s, std::move(attrs)));
            p.kind = std::move(cp);
        } else if (s.peek_ident()) {
            QV_TRY_ASSIGN(TypeParam tp, parse_type_param(s, std::move(attrs)));
            p.kind = std::move(tp);
        } else {
            return s.error("expected one of: lifetime, identifier, `const`, `>`");
        }
        out.params.push(std::move(p));
        // `<T>` leaves here with one item and no separator. For `<T,>` the comma is stored and the
        // loop condition then sees `>`, giving one item and one separator, which Punctuated
        // reports as trailing. `<T U>` fails on the missing comma.
        if (s.peek_punct(">")) break;
        QV_TRY_ASSIGN(PunctToken comma, s.parse_punct(","));
        out.params.push_separator(comma);
    }
    // Reached only with `>` next, from the loop condition or the break; `<>` arrives here directly
    // with both brackets and no parameters.
    out.gt = parse_optional_punct1(s, '>');
    return out;
}

// WhereClauseItem → LifetimeWhereClauseItem | TypeBoundWhereClauseItem
// LifetimeWhereClauseItem  → Lifetime : LifetimeBounds
// TypeBoundWhereClauseItem → ForLifetimes? Type : TypeParamBounds?
Result<std::optional<ParsedWhereClause>> parse_where_clause(ParseStream& s) {
    // No clause gives an empty optional, whereas a `where` without predicates gives a present
    // clause with an empty list, so the keyword can still be printed.
    if (!s.peek_keyword("where")) return std::optional<ParsedWhereClause>();
    ParsedWhereClause out;
    out.where_token = *s.cursor().ident();
    s.advance_to(s.cursor().next());
    // These tokens begin whatever follows the clause and are left for the caller. Testing them at
    // the top also allows a trailing comma, as in `where T: A, {`.
    while (!s.at_end() && !s.peek_group(Delimiter::Brace) && !s.peek_punct(";") && !peek_punct1(s, '=')) {
        WherePredicate pred;
        if (peek_lifetime(s)) {
            PredicateLifetime p;
            QV_TRY_ASSIGN(p.lifetime, parse_lifetime(s));
            QV_TRY_ASSIGN(p.colon, parse_punct1(s, ':'));
            QV_TRY_ASSIGN(p.bounds, parse_lifetime_bounds(s));
            pred.kind = std::move(p);
        } else {
            PredicateType p;
            // A `for<'a>` prefix is accepted only on type predicates, as in `for<'a> F: Fn(&'a
            // u8)`.
            if (s.peek_keyword("for")) {
                QV_TRY_ASSIGN(p.lifetimes, parse_for_lifetimes(s));
            }
            QV_TRY_ASSIGN(p.bounded_type, parse_type(s));
            QV_TRY_ASSIGN(p.colon, parse_punct1(s, ':'));
            QV_TRY_ASSIGN(p.bounds, parse_bounds(s, true));
            pred.kind = std::move(p);
        }
        out.predicates.push(std::move(pred));
        // Without a comma the clause is over, and the next token is left unread for the caller to
        // judge.
        if (!s.peek_punct(",")) break;
        out.predicates.push_separator(*s.parse_optional_punct(","));
    }
    return std::optional<ParsedWhereClause>(std::move(out));
}

void print(const GenericParam& node, TokenStream& out) {
    // The lambda is compiled once per parameter kind, and the last branch serves const parameters
    // by elimination. A new kind needs its own branch ahead of it.
    std::visit(
        [&](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            print(p.attributes, out);
            if constexpr (std::is_same_v<P, LifetimeParam>) {
                print(p.lifetime, out);
                print(p.colon, out);
                print(p.bounds, out);
            } else if constexpr (std::is_same_v<P, TypeParam>) {
                print(p.ident, out);
                print(p.colon, out);
                print(p.bounds, out);
                print(p.eq, out);
                print(p.default_type, out);
            } else {
                print(p.const_token, out);
                print(p.ident, out);
                print(p.colon, out);
                print(p.type, out);
                print(p.eq, out);
                print(p.default_value, out);
            }
        },
        node.kind);
}

// When the source had no `<`, parse_generics leaves all three fields empty, and no brackets may be
// made up for them here.
void print(const ParsedGenerics& node, TokenStream& out) {
    print(node.lt, out);
    print(node.params, out);
    print(node.gt, out);
}

void print(const WherePredicate& node, TokenStream& out) {
    if (const auto* l = std::get_if<PredicateLifetime>(&node.kind)) {
        print(l->lifetime, out);
        print(l->colon, out);
        print(l->bounds, out);
    } else if (const auto* t = std::get_if<PredicateType>(&node.kind)) {
        print(t->lifetimes, out);
        print(t->bounded_type, out);
        print(t->colon, out);
        print(t->bounds, out);
    }
}

void print(const ParsedWhereClause& node, TokenStream& out) {
    print(node.where_token, out);
    print(node.predicates, out);
}

}  // namespace qv
