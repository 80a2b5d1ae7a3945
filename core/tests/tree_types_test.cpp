// Types, paths, generics, patterns, attributes and visibility: parse Rust
// text, print it back, and compare tokens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/printer.h"
#include "syntax/tree.h"

namespace qv {
namespace {

// Runs the parsers for the smaller pieces of Rust syntax on short texts and checks both the
// printed tokens and the trees. Most texts go through expect_round_trip, which lexes, parses the
// whole stream, prints the node and compares tokens, top-level spans and a copy. The shape tests
// then look inside the trees, since a wrong node kind could still print the right tokens. Where a
// parser is meant to leave tokens behind, the test drives a ParseStream itself, because
// parse_whole fails on leftovers.
TokenStream lex_ok(std::string_view text) {
    Result<TokenStream> r = lex(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? r.value() : TokenStream();
}

// T cannot be deduced from the arguments, so callers name it, while F follows from the parser
// passed in. T may also be a vector of attributes or an optional where clause, as long as
// to_tokens and syntax_equal accept it.
template <class T, class F>
void expect_round_trip(std::string_view text, F parser) {
    TokenStream tokens = lex_ok(text);
    Result<T> r = parse_whole<T>(tokens, parser);
    ASSERT_TRUE(r.ok()) << text << "\n  error: " << r.error().message() << " at " << r.error().span().line << ":"
                        << r.error().span().column;
    TokenStream printed = to_tokens(r.value());
    // Compared without spans first, so that a wrong token is reported together with the printed
    // source.
    EXPECT_TRUE(equal_ignoring_spans(printed, tokens)) << text << "\n  printed: " << to_source(printed);
    // Printing keeps the spans too.
    ASSERT_EQ(printed.size(), tokens.size());
    // The equal sizes asserted above make the shared index valid. The loop visits top-level tokens
    // and does not step into the contents of a group.
    for (size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(printed[i].span(), tokens[i].span()) << text;
    // A copy prints the same tokens.
    T copy = r.value();
    EXPECT_TRUE(syntax_equal(copy, r.value())) << text;
}

// These wrappers fit the one-argument call made by parse_whole. Tests that need a further
// argument, such as a path style, use a lambda instead.
Result<ParsedType> type_parser(ParseStream& s) { return parse_type(s); }
Result<ParsedPattern> pattern_parser(ParseStream& s) { return parse_pattern(s); }
Result<ParsedVisibility> visibility_parser(ParseStream& s) { return parse_visibility(s); }
Result<std::vector<ParsedAttribute>> outer_attrs_parser(ParseStream& s) { return parse_outer_attributes(s); }
Result<std::vector<ParsedAttribute>> inner_attrs_parser(ParseStream& s) { return parse_inner_attributes(s); }

TEST(TreeTypes, TypesRoundTrip) {
    // Commas and redundant parentheses carry meaning and must be kept: `(T,)` printed without its
    // comma would become `(T)`, a parenthesized type. In `Vec<Vec<u8>>` the closing `>>` has to
    // end two argument lists, and `&&T` is a reference to a reference.
    const char* cases[] = {
        "u8",
        "::std::vec::Vec<T>",
        "Vec<Vec<u8>>",
        "HashMap<K, V, S>",
        "&'a mut T",
        "&&T",
        "*const u8",
        "*mut *const T",
        "[u8]",
        "[u8; 4]",
        "[[u8; N]; { N + 1 }]",
        "()",
        "(T,)",
        "(A, B, C)",
        "(dyn Trait + Send)",
        "fn()",
        "for<'a> fn(&'a u8) -> &'a u8",
        "unsafe extern \"C\" fn(x: u8, ...)",
        "extern \"C\" fn(*const u8, args: ...) -> i32",
        "fn(_: u8, #[attr] y: u16)",
        "impl Iterator<Item = u8> + 'a",
        "impl Fn(u8) -> u16 + Send",
        "impl Sized + use<'a, T>",
        "dyn for<'a> Fn(&'a T) -> bool + Send + 'static",
        "Box<dyn Error + Send + Sync>",
        "Box<Trait + Send>",
        "Box<?Sized>",
        "!",
        "_",
        "<T as Iterator>::Item",
        "<T>::Output",
        "<Vec<T> as IntoIterator>::IntoIter",
        "<<T as A>::B as C<D>>::E",
        "Option<<T as Tr>::X>",
        "T::Assoc<'a, u8>",
        "m!(u8)",
        "a::b![x; y]",
        "Foo<'a, 'static, '_>",
        "Foo<3, -1, { N }, true, 'c'>",
        "Foo<Item: Bound + 'a, Item2<'b>: ?Sized>",
        "dyn Iterator<Item<'a> = &'a u8>",
        "Foo<N = 3>",
        "Fn::(u8)",
        "FnMut(&mut T, u8)",
        "Self",
        "crate::a::B",
        "super::B",
        "impl ~const Trait",
        "impl const Trait",
        "impl async Fn()",
        "dyn (Trait) + Send",
        "Pin<Box<dyn ::core::future::Future<Output = u32> + ::core::marker::Send + 'a>>",
        "impl (?Sized) + Send",
    };
    for (const char* c : cases) expect_round_trip<ParsedType>(c, type_parser);
}

// Expression style is where generic arguments follow `::`, as in `Vec::<u8>::new`, since a bare
// `<` could be a comparison there.
TEST(TreeTypes, PathsRoundTrip) {
    const char* cases[] = {"a", "::a::b", "Vec::<u8>::new", "a::<T, U>::b::<'a>", "self::x", "Self::new",
                           "crate::x", "<T as Tr>::f"};
    for (const char* c : cases) {
        expect_round_trip<ParsedTypePath>(c, [](ParseStream& s) { return parse_qualified_path(s, PathStyle::Expression); });
    }
}

// The trait path and the rest of a qualified path are stored in one segment list, and `position`
// says how many leading segments belong inside the angle brackets.
TEST(TreeTypes, QualifiedPathShape) {
    TokenStream tokens = lex_ok("<T as ::a::Tr<u8>>::f::g");
    Result<ParsedType> r = parse_whole<ParsedType>(tokens, type_parser);
    ASSERT_TRUE(r.ok());
    const auto& p = std::get<ParsedTypePath>(r.value().kind);
    ASSERT_TRUE(p.qself.has_value());
    // `::a::Tr<u8>` contributes the segments `a` and `Tr`, so the closing `>` falls after segment
    // 2.
    EXPECT_EQ(p.qself->position, 2u);
    // The list is `a`, `Tr`, `f`, `g`, which makes `g` index 3.
    ASSERT_EQ(p.path.segments.size(), 4u);
    // This colon is the one that opens `::a::Tr`, inside the brackets.
    EXPECT_TRUE(p.path.leading_colon.has_value());
    EXPECT_EQ(p.path.segments.items[3].ident.text, "g");

    tokens = lex_ok("<T>::f");
    // Assigning to `r` replaces the tree that `p` refers to, so `p` must not be used from here on.
    r = parse_whole<ParsedType>(tokens, type_parser);
    ASSERT_TRUE(r.ok());
    const auto& q = std::get<ParsedTypePath>(r.value().kind);
    // Without `as Trait` no segment lies inside the brackets, so the position is 0. The `::` after
    // `>` is then held as the path's leading colon.
    EXPECT_EQ(q.qself->position, 0u);
    EXPECT_TRUE(q.path.leading_colon.has_value());
    EXPECT_EQ(q.path.segments.size(), 1u);
}

TEST(TreeTypes, TypeShapes) {
    struct Case {
        const char* text;
        // Position in the type variant, so reordering its alternatives means updating the table
        // below.
        size_t index;
    };
    ParsedType probe;
    // A comma alone separates `(u8)`, index 6, from `(u8,)`, index 5. `Box<A + B>` counts as a
    // path because the index describes the outermost node, not the trait object in its arguments.
    const Case cases[] = {
        {"()", 5},          // TypeTuple
        {"(u8)", 6},        // TypeParen
        {"(u8,)", 5},       // TypeTuple
        {"&'a T", 1},       // TypeReference
        {"[T; 3]", 4},      // TypeArray
        {"[T]", 3},         // TypeSlice
        {"Box<A + B>", 0},  // ParsedTypePath
        {"A + B", 11},      // bare TypeTraitObject
        {"fn(u8)", 13},     // TypeBareFn
        {"m!()", 12},       // TypeMacro
    };
    for (const Case& c : cases) {
        TokenStream tokens = lex_ok(c.text);
        Result<ParsedType> r = parse_whole<ParsedType>(tokens, type_parser);
        ASSERT_TRUE(r.ok()) << c.text;
        EXPECT_EQ(r.value().kind.index(), c.index) << c.text;
    }
}

TEST(TreeTypes, PatternsRoundTrip) {
    // The leading bar of `| A | B` has to be remembered, or printing would drop it. Ranges appear
    // with either bound missing, with negative and path bounds, and with the old `...` spelling,
    // which must not turn into `..=`.
    const char* cases[] = {
        "x",
        "ref x",
        "mut x",
        "ref mut x",
        "x @ Some(_)",
        "n @ 1..=5",
        "_",
        "..",
        "1",
        "-1",
        "b'a'",
        "\"s\"",
        "true",
        "'a'..='z'",
        "0..10",
        "5..",
        "..=5",
        "..5",
        "0...9",
        "-5..=-1",
        "i32::MIN..=0",
        "<T as Tr>::C",
        "None",
        "std::option::Option::None",
        "Point { x, y: 0, ref mut z, .. }",
        "S { 0: a, 1: b }",
        "S { #[cfg(x)] a, .. }",
        "S {}",
        "(a, b, ..)",
        "(a,)",
        "()",
        "(..)",
        "Some(x)",
        "Variant(a, .., b)",
        "[first, .., last]",
        "[a, rest @ ..]",
        "[]",
        "A | B | C",
        "| A | B",
        "Some(A | B)",
        "&x",
        "&mut x",
        "&&x",
        "&(a, b)",
        "(x)",
        "m!(a, b)",
        "const { N }",
        "box x",
        "Self",
        "Self { a }",
        "Ok(Some(ref v)) | Err(ref v)",
    };
    for (const char* c : cases) expect_round_trip<ParsedPattern>(c, pattern_parser);
}

TEST(TreeTypes, PatternShapes) {
    // Uses EXPECT because ASSERT cannot appear in a lambda that returns a value. On failure it
    // returns the largest size_t, which matches none of the expected indexes.
    auto kind_of = [&](const char* text) {
        TokenStream tokens = lex_ok(text);
        Result<ParsedPattern> r = parse_whole<ParsedPattern>(tokens, pattern_parser);
        EXPECT_TRUE(r.ok()) << text;
        return r.ok() ? r.value().kind.index() : size_t(-1);
    };
    // Checks the wrapping alone, with no parser involved.
    EXPECT_TRUE(std::holds_alternative<PatIdent>(ParsedPattern{PatIdent{}}.kind));
    // A lone lowercase name is a binding, index 0, whereas `Self` below cannot be bound and
    // becomes a path, index 5. `|A` is an alternatives node even with one entry, because of its
    // leading bar.
    EXPECT_EQ(kind_of("x"), 0u);
    EXPECT_EQ(kind_of("(x)"), 12u);   // PatParen
    EXPECT_EQ(kind_of("(x,)"), 8u);   // PatTuple
    EXPECT_EQ(kind_of("(..)"), 8u);   // PatTuple
    EXPECT_EQ(kind_of("a..b"), 4u);   // PatRange
    EXPECT_EQ(kind_of("Self"), 5u);   // PatPath
    EXPECT_EQ(kind_of("|A"), 11u);    // PatOr

    TokenStream tokens = lex_ok("S { ref mut y, z: 1 }");
    Result<ParsedPattern> r = parse_whole<ParsedPattern>(tokens, pattern_parser);
    ASSERT_TRUE(r.ok());
    const auto& s = std::get<PatStruct>(r.value().kind);
    ASSERT_EQ(s.fields.size(), 2u);
    // `ref mut y` has no colon, so the field name and the binding are the same identifier. The
    // field still gets a full identifier pattern, which is where `ref` and `mut` are recorded.
    EXPECT_TRUE(s.fields.items[0].shorthand);
    const auto& y = std::get<PatIdent>(s.fields.items[0].pattern->kind);
    EXPECT_TRUE(y.by_ref && y.mutability);
    EXPECT_FALSE(s.fields.items[1].shorthand);
}

// The restricted parser reads `a` and stops before the bar. It reports no error itself;
// parse_whole then rejects the remaining `| b`.
TEST(TreeTypes, PatternWithoutTopAlternatives) {
    TokenStream tokens = lex_ok("a | b");
    Result<ParsedPattern> r = parse_whole<ParsedPattern>(tokens, [](ParseStream& s) { return parse_pattern_no_top_alt(s); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "unexpected token");
}

TEST(TreeTypes, VisibilityRoundTrip) {
    const char* cases[] = {"pub", "pub(crate)", "pub(self)", "pub(super)", "pub(in crate::a::b)", "pub(in super)", ""};
    for (const char* c : cases) expect_round_trip<ParsedVisibility>(c, visibility_parser);

    struct Case {
        const char* text;
        ParsedVisibility::Kind kind;
    };
    // The three keyword forms have kinds of their own, while a path after `in` gives Restricted.
    const Case kinds[] = {{"pub", ParsedVisibility::Kind::Public},
                          {"pub(crate)", ParsedVisibility::Kind::Crate},
                          {"pub(self)", ParsedVisibility::Kind::Self_},
                          {"pub(super)", ParsedVisibility::Kind::Super},
                          {"pub(in a)", ParsedVisibility::Kind::Restricted}};
    for (const Case& c : kinds) {
        TokenStream tokens = lex_ok(c.text);
        Result<ParsedVisibility> r = parse_whole<ParsedVisibility>(tokens, visibility_parser);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value().kind, c.kind) << c.text;
    }
    // `pub (u8, u8)` in a tuple struct is `pub` and a type.
    TokenStream tokens = lex_ok("pub (u8, u8)");
    // parse_whole would fail here, since the parenthesized group is meant to be left over.
    ParseStream s(tokens);
    Result<ParsedVisibility> v = parse_visibility(s);
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v.value().kind, ParsedVisibility::Kind::Public);
    // The group must still be next in the stream, ready to be parsed as the field's type. Telling
    // it from `pub(crate)` means looking inside the parentheses before consuming them.
    EXPECT_TRUE(s.peek_group(Delimiter::Parenthesis));
}

TEST(TreeTypes, AttributesRoundTrip) {
    expect_round_trip<std::vector<ParsedAttribute>>("#[inline] #[doc = \"x\"] #[cfg_attr(a, b)] #[unsafe(no_mangle)]",
                                                    outer_attrs_parser);
    expect_round_trip<std::vector<ParsedAttribute>>("#![allow(dead_code)] #![doc = \"inner\"]", inner_attrs_parser);
    // Doc comments pass through the same parser as `#[...]`, in both the line and the block form.
    expect_round_trip<std::vector<ParsedAttribute>>("/// doc comment\n/** block */", outer_attrs_parser);

    TokenStream tokens = lex_ok("#![a] #[b]");
    ParseStream s(tokens);
    // Reads `#![a]` and has to stop at `#[b]`, although both begin with `#`. The order of the two
    // calls follows the order in the text.
    Result<std::vector<ParsedAttribute>> inner = parse_inner_attributes(s);
    Result<std::vector<ParsedAttribute>> outer = parse_outer_attributes(s);
    ASSERT_TRUE(inner.ok() && outer.ok());
    ASSERT_EQ(inner.value().size(), 1u);
    ASSERT_EQ(outer.value().size(), 1u);
    EXPECT_FALSE(inner.value()[0].is_outer());
    EXPECT_TRUE(outer.value()[0].is_outer());
    EXPECT_EQ(to_source(outer.value()[0].tokens), "b");
}

TEST(TreeTypes, GenericsAndWhereClauses) {
    // Covers the empty list, a trailing comma, and const defaults given as a literal, a negative
    // number, a block and a name.
    const char* generics[] = {"<>", "<'a, 'b: 'a + 'c, T: Clone + ?Sized = u8, const N: usize = 3>",
                              "<#[may_dangle] T, const M: bool = { true }, const K: i8 = -1, const D: usize = N>",
                              "<T: for<'a> Fn(&'a u8), U: Iterator<Item: Copy>,>"};
    for (const char* c : generics) {
        expect_round_trip<ParsedGenerics>(c, [](ParseStream& s) { return parse_generics(s); });
    }
    // `where T:` is valid with no bounds after the colon, so an empty bound list has to print back
    // as the bare colon.
    const char* wheres[] = {"where T: Clone, 'a: 'b + 'c, for<'x> &'x T: IntoIterator<Item = &'x u8>,",
                            "where Self: Sized", "where T:", "where <T as Tr>::X: Copy + 'static"};
    for (const char* c : wheres) {
        // The parser returns an optional because the clause may be absent, so the optional itself
        // is the node type printed and compared.
        expect_round_trip<std::optional<ParsedWhereClause>>(c, [](ParseStream& s) { return parse_where_clause(s); });
    }
}

TEST(TreeTypes, Errors) {
    struct Case {
        const char* text;
        const char* message;
        // Expected column of the error, counted from 1. Zero means the column is not checked,
        // which the end-of-input cases use.
        uint32_t column;
    };
    // In `Vec<u8 u16>` the error points at `u16`, the token that stands where a separator was
    // expected: seven characters come before it, hence column 8. In `[u8 u16]` four come before
    // it, hence 5.
    const Case cases[] = {
        {"*u8", "expected `mut` or `const` keyword in raw pointer type", 2},
        {"Vec<u8", "unexpected end of input, expected `,` or `>`", 0},
        {"Vec<u8 u16>", "expected `,` or `>`", 8},
        {"[u8 u16]", "expected `;`", 5},
        {"&'a", "unexpected end of input, expected type", 0},
        {"fn", "unexpected end of input, expected parentheses", 0},
    };
    for (const Case& c : cases) {
        TokenStream tokens = lex_ok(c.text);
        Result<ParsedType> r = parse_whole<ParsedType>(tokens, type_parser);
        // Has to be an ASSERT, because the lines below read the error of a failed result.
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().message(), c.message) << c.text;
        if (c.column) {
            EXPECT_EQ(r.error().span().column, c.column) << c.text;
        }
    }
}

}  // namespace
}  // namespace qv
