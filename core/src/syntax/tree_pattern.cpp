// Patterns.
//
// Pattern             → |? PatternNoTopAlt ( | PatternNoTopAlt )*
// PatternNoTopAlt     → PatternWithoutRange | RangePattern
// PatternWithoutRange → LiteralPattern | IdentifierPattern | WildcardPattern | RestPattern
//                     | ReferencePattern | StructPattern | TupleStructPattern | TuplePattern
//                     | GroupedPattern | SlicePattern | PathPattern | MacroInvocation
#include "syntax/tree_types_detail.h"

namespace qv {

using namespace detail;

namespace detail {

bool peek_literal_start(const ParseStream& s) {
    // `true` and `false` are identifier tokens, so peek_literal alone would miss them. A minus
    // counts only with a literal right behind it: `-1` qualifies, `-x` does not.
    if (s.peek_literal() || s.peek_keyword("true") || s.peek_keyword("false")) return true;
    if (!s.peek_punct("-")) return false;
    return s.cursor().next().literal() != nullptr;
}

}  // namespace detail

namespace {

// Declared early because references, `box` and `@` patterns recurse into it. `allow_range` is
// false only below a `&`, where the grammar admits no bare range.
Result<ParsedPattern> parse_pattern_inner(ParseStream& s, bool allow_range);

// `||` does not count as a bar here, because peek_punct1 refuses the first half of a longer
// operator.
bool peek_vert(const ParseStream& s) { return peek_punct1(s, '|'); }

// `..=`, `...` or `..` after a range bound.
bool peek_range_limits(const ParseStream& s) { return s.peek_punct(".."); }

// Whether a range bound (literal or path) follows, for `a..` vs `a..b`.
bool peek_range_end(const ParseStream& s) {
    if (peek_literal_start(s)) return true;
    if (s.peek_punct("::") || (s.peek_punct("<") && !s.peek_punct("<="))) return true;
    const Ident* id = s.cursor().ident();
    if (!id) return false;
    // Other keywords are not bounds. In a match arm like `0.. if ready`, the `if` must not be
    // taken for the end of the range, so the range stays open.
    return !is_keyword(id->text) || id->text == "Self" || id->text == "self" || id->text == "super" ||
           id->text == "crate" || id->text[0] == '$';
}

Result<Box<ParsedExpression>> parse_range_bound(ParseStream& s) {
    // Both kinds of bound end up as expressions, so a range stores `1` and `i32::MAX` in the same
    // way. Paths use Expression style, in which generic arguments need `::<`.
    if (peek_literal_start(s)) return parse_pattern_literal_expression(s);
    QV_TRY_ASSIGN(ParsedTypePath p, parse_qualified_path(s, PathStyle::Expression));
    return make_path_expression(std::move(p.qself), std::move(p.path));
}

// RangePattern after its start bound (or none for `..=b` / `..b`).
Result<ParsedPattern> parse_range_rest(ParseStream& s, std::optional<Box<ParsedExpression>> start) {
    PatRange r;
    r.start = std::move(start);
    bool needs_end = true;
    // The longer operators are tried first, because a test for `..` also matches the beginning of
    // `..=` and `...`.
    if (s.peek_punct("..=")) {
        r.limits = *s.parse_optional_punct("..=");
    } else if (s.peek_punct("...")) {
        r.limits = *s.parse_optional_punct("...");
    } else {
        r.limits = *s.parse_optional_punct("..");
        // Only `..` may lack an end, and only if it has a start: `5..` is complete, while `..`
        // with neither bound would not be a range.
        needs_end = !r.start;
    }
    // For `5..9` the end is optional but present, so it is read. For `5..=` it is required, so
    // parse_range_bound runs regardless and reports an error if no bound follows.
    if (needs_end || peek_range_end(s)) {
        QV_TRY_ASSIGN(r.end, parse_range_bound(s));
    }
    return ParsedPattern{std::move(r)};
}

Result<Punctuated<ParsedPattern>> parse_pattern_list(ParseStream& in) {
    // Used for tuples, slices and tuple structs. Elements go through parse_pattern, so `(a | b,
    // c)` works without extra parentheses. A trailing comma is recorded as a separator, which
    // parse_tuple_or_paren relies on.
    Punctuated<ParsedPattern> out;
    while (!in.at_end()) {
        QV_TRY_ASSIGN(ParsedPattern p, parse_pattern(in));
        out.push(std::move(p));
        if (in.at_end()) break;
        QV_TRY_ASSIGN(PunctToken comma, in.parse_punct(","));
        out.push_separator(comma);
    }
    return out;
}

// TuplePattern → ( TuplePatternItems? )      GroupedPattern → ( Pattern )
Result<ParsedPattern> parse_tuple_or_paren(ParseStream& s) {
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Parenthesis));
    QV_TRY_ASSIGN(Punctuated<ParsedPattern> elems, parse_pattern_list(g.content));
    // One element without a comma is only grouping: `(p)` gives PatParen, `(p,)` a tuple of one.
    // `(..)` is still a tuple, since a rest pattern has meaning only inside a list, and `()` is
    // the empty tuple.
    if (elems.size() == 1 && !elems.has_trailing() && !std::holds_alternative<PatRest>(elems.items[0].kind)) {
        return ParsedPattern{PatParen{g.delim, Box<ParsedPattern>(std::move(elems.items[0]))}};
    }
    return ParsedPattern{PatTuple{g.delim, std::move(elems)}};
}

// SlicePattern → [ SlicePatternItems? ]
Result<ParsedPattern> parse_slice(ParseStream& s) {
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Bracket));
    QV_TRY_ASSIGN(Punctuated<ParsedPattern> elems, parse_pattern_list(g.content));
    // Brackets have no grouping form, so `[p]` is a slice pattern with one element.
    return ParsedPattern{PatSlice{g.delim, std::move(elems)}};
}

// ReferencePattern → ( & | && ) mut? PatternWithoutRange
Result<ParsedPattern> parse_reference(ParseStream& s) {
    PatReference r;
    // Takes a single `&` even from `&&`. The second one is left for the recursive call, so `&&x`
    // becomes a reference pattern inside a reference pattern.
    QV_TRY_ASSIGN(r.ampersand, parse_punct1(s, '&'));
    // A `mut` directly after `&` belongs to the reference, not to the binding below it: `&mut x`
    // matches a mutable reference.
    r.mutability = parse_optional_keyword(s, "mut");
    // With ranges off, `&0..=9` reads only the `0` and leaves `..=9` in the stream.
    QV_TRY_ASSIGN(ParsedPattern inner, parse_pattern_inner(s, false));
    r.pattern = Box<ParsedPattern>(std::move(inner));
    return ParsedPattern{std::move(r)};
}

// IdentifierPattern → ref? mut? IDENTIFIER ( @ PatternNoTopAlt )?
Result<PatIdent> parse_ident_pattern(ParseStream& s) {
    PatIdent p;
    // The order is fixed: `ref` before `mut`. Each is optional, and a missing one leaves its field
    // empty.
    p.by_ref = parse_optional_keyword(s, "ref");
    p.mutability = parse_optional_keyword(s, "mut");
    QV_TRY_ASSIGN(p.ident, s.parse_ident());
    if (peek_punct1(s, '@')) {
        Punct at = *parse_optional_punct1(s, '@');
        // Calls the inner parser, which does not take a `|`, so `x @ 1 | 2` means `(x @ 1) | 2`.
        // To cover both, the source has to write `x @ (1 | 2)`.
        QV_TRY_ASSIGN(ParsedPattern sub, parse_pattern_inner(s, true));
        p.subpattern = std::make_pair(at, Box<ParsedPattern>(std::move(sub)));
    }
    return p;
}

// StructPattern → PathInExpression { StructPatternElements? }
Result<ParsedPattern> parse_struct_pattern(ParseStream& s, ParsedTypePath path) {
    PatStruct out;
    out.path = std::move(path);
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Brace));
    out.braces = g.delim;
    ParseStream& in = g.content;
    while (!in.at_end()) {
        // Attributes are read before it is known what they belong to, since both a field and the
        // closing `..` can carry them.
        QV_TRY_ASSIGN(std::vector<ParsedAttribute> attrs, parse_outer_attributes(in));
        // StructPatternEtCetera → ..
        if (in.peek_punct("..")) {
            out.rest = PatRestField{std::move(attrs), *in.parse_optional_punct("..")};
            break;
        }
        // StructPatternField → TUPLE_INDEX : Pattern | IDENTIFIER : Pattern | ref? mut? IDENTIFIER
        FieldPat f;
        f.attributes = std::move(attrs);
        // Tuple structs can be matched by index, as in `S { 0: a }`, where the member is a literal
        // and the colon is mandatory.
        if (in.peek_literal()) {
            QV_TRY_ASSIGN(Literal index, in.parse_literal());
            f.member = index;
            QV_TRY_ASSIGN(f.colon, parse_punct1(in, ':'));
            QV_TRY_ASSIGN(ParsedPattern p, parse_pattern(in));
            f.pattern = Box<ParsedPattern>(std::move(p));
        } else if (in.peek_any_ident() && peek2_punct(in, ":") && !peek2_punct(in, "::")) {
            // The explicit `name: pattern` form. It is chosen by looking one token ahead for a
            // single `:`, so a name without one falls through to the shorthand forms.
            f.member = *in.cursor().ident();
            in.advance_to(in.cursor().next());
            f.colon = parse_optional_punct1(in, ':');
            QV_TRY_ASSIGN(ParsedPattern p, parse_pattern(in));
            f.pattern = Box<ParsedPattern>(std::move(p));
        } else if (in.peek_keyword("box")) {
            PatBox b;
            b.box_token = *parse_optional_keyword(in, "box");
            QV_TRY_ASSIGN(PatIdent id, parse_ident_pattern(in));
            // The name has to be copied before `id` is moved into the pattern on the next line.
            f.member = id.ident;
            b.pattern = Box<ParsedPattern>(ParsedPattern{std::move(id)});
            f.pattern = Box<ParsedPattern>(ParsedPattern{std::move(b)});
            f.shorthand = true;
        } else {
            QV_TRY_ASSIGN(PatIdent id, parse_ident_pattern(in));
            f.member = id.ident;
            f.pattern = Box<ParsedPattern>(ParsedPattern{std::move(id)});
            // In the shorthand `ref mut x` the name serves as both member and binding. This flag
            // tells print to emit only the pattern, otherwise `x` would come out twice.
            f.shorthand = true;
        }
        out.fields.push(std::move(f));
        if (in.at_end()) break;
        QV_TRY_ASSIGN(PunctToken comma, in.parse_punct(","));
        out.fields.push_separator(comma);
    }
    return ParsedPattern{std::move(out)};
}

// A pattern in an invisible group (`$p:pat`), when the group holds exactly one.
std::optional<ParsedPattern> parse_pattern_group(ParseStream& s) {
    // All work is done on a fork. If the group cannot be read, does not parse as a pattern or has
    // tokens left over, the result is nullopt, the inner error is dropped and `s` still stands
    // before the group.
    ParseStream fork = s.fork();
    Result<GroupStream> g = fork.parse_invisible_group();
    if (!g.ok()) return std::nullopt;
    Result<ParsedPattern> inner = parse_pattern(g.value().content);
    if (!inner.ok() || !g.value().content.at_end()) return std::nullopt;
    DelimSpans delim = g.value().delim;
    s.advance_to(fork);
    return ParsedPattern{PatGroup{delim, Box<ParsedPattern>(std::move(inner).value())}};
}

Result<ParsedPattern> parse_pattern_inner(ParseStream& s, bool allow_range) {
    // Every nested pattern passes through here, so this one guard bounds the recursion for
    // references, tuples, slices and subpatterns alike.
    NestingGuard guard(s);
    if (!guard.ok()) return guard.error();

    if (s.peek_invisible_group()) {
        // If the group is not exactly one pattern, control falls through and the tests below get
        // their turn at the same position.
        if (std::optional<ParsedPattern> g = parse_pattern_group(s)) return std::move(*g);
    }
    if (s.peek_keyword("_")) {
        Ident underscore = *parse_optional_keyword(s, "_");
        return ParsedPattern{PatWild{underscore}};
    }
    if (s.peek_punct("..")) {
        // RestPattern, or RangeToInclusivePattern `..=b` / RangeToExclusivePattern `..b`.
        if (s.peek_punct("..=") || (!s.peek_punct("...") && [&] {
                // Looks past the `..` on a fork to see whether a bound follows. In `[.., x]` a
                // comma comes next, so it is a rest pattern; in `..9` a literal does, so it is a
                // range.
                ParseStream fork = s.fork();
                fork.parse_optional_punct("..");
                return peek_range_end(fork);
            }())) {
            return parse_range_rest(s, std::nullopt);
        }
        return ParsedPattern{PatRest{*s.parse_optional_punct("..")}};
    }
    if (s.peek_punct("&")) return parse_reference(s);
    if (s.peek_group(Delimiter::Parenthesis)) return parse_tuple_or_paren(s);
    if (s.peek_group(Delimiter::Bracket)) return parse_slice(s);
    if (s.peek_keyword("box")) {
        PatBox b;
        b.box_token = *parse_optional_keyword(s, "box");
        QV_TRY_ASSIGN(ParsedPattern inner, parse_pattern_inner(s, true));
        b.pattern = Box<ParsedPattern>(std::move(inner));
        return ParsedPattern{std::move(b)};
    }
    // `const` starts a pattern only in front of a brace block. Without the block this test fails
    // and the later ones decide.
    if (s.peek_keyword("const") && s.cursor().next().group() &&
        s.cursor().next().group()->delimiter == Delimiter::Brace) {
        PatConst c;
        c.const_token = *parse_optional_keyword(s, "const");
        QV_TRY_ASSIGN(c.block, parse_block_boxed(s));
        return ParsedPattern{std::move(c)};
    }
    if (s.peek_keyword("ref") || s.peek_keyword("mut")) {
        QV_TRY_ASSIGN(PatIdent p, parse_ident_pattern(s));
        return ParsedPattern{std::move(p)};
    }
    if (peek_literal_start(s)) {
        QV_TRY_ASSIGN(Box<ParsedExpression> lit, parse_pattern_literal_expression(s));
        // A literal may turn out to be the start of a range: `1..=5` continues in parse_range_rest
        // with the `1` as start, while a lone `1` becomes a PatLit.
        if (allow_range && peek_range_limits(s)) return parse_range_rest(s, std::move(lit));
        return ParsedPattern{PatLit{std::move(lit)}};
    }
    if (peek_path_start(s)) {
        // A plain identifier: a binding (or a constant, which name resolution
        // tells apart), unless a path, call, struct, macro or range follows.
        if (s.peek_ident() && !peek2_punct(s, "::") && !peek2_punct(s, "!") &&
            !(s.cursor().next().group() && s.cursor().next().group()->delimiter != Delimiter::Bracket) &&
            !(allow_range && peek2_punct(s, ".."))) {
            // Reached for `x` and `x @ p`. Forms like `Some(x)`, `P { a }`, `m!(..)`, `a::B` and
            // `A..B` fail the lookahead above and are read as paths below.
            QV_TRY_ASSIGN(PatIdent p, parse_ident_pattern(s));
            return ParsedPattern{std::move(p)};
        }
        // Expression style leaves parentheses unread, so the checks that follow can still see the
        // group and decide between macro, tuple struct, struct, range and plain path.
        QV_TRY_ASSIGN(ParsedTypePath path, parse_qualified_path(s, PathStyle::Expression));
        // A macro path cannot have a self type, and a group must follow the `!`.
        if (!path.qself && s.peek_punct("!") && !s.peek_punct("!=") && s.cursor().next().group()) {
            QV_TRY_ASSIGN(ParsedMacroCall mac, parse_macro_call_after_path(s, std::move(path.path)));
            return ParsedPattern{PatMacro{std::move(mac)}};
        }
        if (s.peek_group(Delimiter::Parenthesis)) {
            PatTupleStruct t;
            t.path = std::move(path);
            QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Parenthesis));
            t.paren = g.delim;
            QV_TRY_ASSIGN(t.elems, parse_pattern_list(g.content));
            return ParsedPattern{std::move(t)};
        }
        if (s.peek_group(Delimiter::Brace)) return parse_struct_pattern(s, std::move(path));
        // Ranges may start at a constant, as in `i32::MIN..=0`. Without this check the path would
        // end as a PatPath and the `..=0` would remain unread.
        if (allow_range && peek_range_limits(s)) {
            return parse_range_rest(s, make_path_expression(std::move(path.qself), std::move(path.path)));
        }
        return ParsedPattern{PatPath{std::move(path)}};
    }
    return s.error("expected pattern");
}

}  // namespace

// Stops before a top-level `|`, which matters where the bar is itself a delimiter, as around
// closure parameters.
Result<ParsedPattern> parse_pattern_no_top_alt(ParseStream& s) { return parse_pattern_inner(s, true); }

Result<ParsedPattern> parse_pattern(ParseStream& s) {
    std::optional<Punct> leading;
    if (peek_vert(s)) leading = parse_optional_punct1(s, '|');
    QV_TRY_ASSIGN(ParsedPattern first, parse_pattern_inner(s, true));
    // One case without a bar is returned as it is. With a leading bar, `| a` still becomes a PatOr
    // with a single case, so the bar is not lost in printing.
    if (!leading && !peek_vert(s)) return first;
    PatOr out;
    out.leading_vert = leading;
    out.cases.push(std::move(first));
    // For `a | b | c` this gives three cases and two separators. It stops at `||`, which peek_vert
    // does not accept.
    while (peek_vert(s)) {
        out.cases.push_separator(*s.parse_optional_punct("|"));
        QV_TRY_ASSIGN(ParsedPattern next, parse_pattern_inner(s, true));
        out.cases.push(std::move(next));
    }
    return ParsedPattern{std::move(out)};
}

void print(const ParsedPattern& node, TokenStream& out) {
    // Each branch prints its fields in source order. Patterns with delimiters first collect their
    // contents in a separate stream and then wrap it, reusing the stored spans.
    std::visit(
        [&](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, PatIdent>) {
                print(p.by_ref, out);
                print(p.mutability, out);
                print(p.ident, out);
                if (p.subpattern) {
                    print(p.subpattern->first, out);
                    print(p.subpattern->second, out);
                }
            } else if constexpr (std::is_same_v<P, PatWild>) {
                print(p.underscore, out);
            } else if constexpr (std::is_same_v<P, PatRest>) {
                print(p.dots, out);
            } else if constexpr (std::is_same_v<P, PatLit>) {
                print(p.expr, out);
            } else if constexpr (std::is_same_v<P, PatRange>) {
                // One branch serves `a..`, `..=b` and `a..=b`, because a missing bound is an empty
                // optional.
                print(p.start, out);
                print(p.limits, out);
                print(p.end, out);
            } else if constexpr (std::is_same_v<P, PatPath>) {
                print(p.path, out);
            } else if constexpr (std::is_same_v<P, PatReference>) {
                print(p.ampersand, out);
                print(p.mutability, out);
                print(p.pattern, out);
            } else if constexpr (std::is_same_v<P, PatStruct>) {
                print(p.path, out);
                TokenStream inner;
                for (size_t i = 0; i < p.fields.items.size(); ++i) {
                    const FieldPat& f = p.fields.items[i];
                    print(f.attributes, inner);
                    // For shorthand fields the pattern already contains the name along with any
                    // `ref`, `mut` or `box`, so the member is not printed separately.
                    if (f.shorthand) {
                        print(f.pattern, inner);
                    } else {
                        std::visit([&](const auto& m) { print(m, inner); }, f.member);
                        print(f.colon, inner);
                        print(f.pattern, inner);
                    }
                    // Printed by index because the last field may or may not have a comma. In `{
                    // a, .. }` the comma is the separator after `a`, so it comes out before the
                    // `..` below.
                    if (i < p.fields.separators.size()) print(p.fields.separators[i], inner);
                }
                if (p.rest) {
                    print(p.rest->attributes, inner);
                    print(p.rest->dots, inner);
                }
                print_group(p.braces, std::move(inner), out);
            } else if constexpr (std::is_same_v<P, PatTuple>) {
                TokenStream inner;
                print(p.elems, inner);
                print_group(p.paren, std::move(inner), out);
            } else if constexpr (std::is_same_v<P, PatTupleStruct>) {
                print(p.path, out);
                TokenStream inner;
                print(p.elems, inner);
                print_group(p.paren, std::move(inner), out);
            } else if constexpr (std::is_same_v<P, PatSlice>) {
                TokenStream inner;
                print(p.elems, inner);
                print_group(p.brackets, std::move(inner), out);
            } else if constexpr (std::is_same_v<P, PatOr>) {
                print(p.leading_vert, out);
                print(p.cases, out);
            } else if constexpr (std::is_same_v<P, PatParen>) {
                // Grouping parentheses are a node of their own, so they survive printing and `&(a
                // | b)` does not turn into `&a | b`.
                TokenStream inner;
                print(p.pattern, inner);
                print_group(p.paren, std::move(inner), out);
            } else if constexpr (std::is_same_v<P, PatMacro>) {
                print(p.mac, out);
            } else if constexpr (std::is_same_v<P, PatConst>) {
                print(p.const_token, out);
                print(p.block, out);
            } else if constexpr (std::is_same_v<P, PatGroup>) {
                // The invisible group is put back around the pattern, so the tokens keep their
                // grouping if they are parsed again.
                TokenStream inner;
                print(p.pattern, inner);
                print_group(p.group, std::move(inner), out);
            } else if constexpr (std::is_same_v<P, PatBox>) {
                print(p.box_token, out);
                print(p.pattern, out);
            }
        },
        node.kind);
}

}  // namespace qv
