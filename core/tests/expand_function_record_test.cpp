/*
 * Checks what a RawBodyFunction holds after each of its two builders. raw_body_from_parsed starts
 * from a fully parsed function, while parse_raw_body_function reads the signature and takes the
 * body's tokens as they stand. Both give the same outer attributes, but they differ over inner
 * attributes, and only the lenient builder accepts a body that is not valid Rust.
 */
#include <gtest/gtest.h>

#include "expand/function_record.h"
#include "expand_test_support.h"

namespace qv::expand_test {
namespace {

// parse_whole also demands that the input is used up, so a token after the body is an error.
Result<RawBodyFunction> parse_lenient(std::string_view text) {
    return parse_whole<RawBodyFunction>(lex_ok(text), parse_raw_body_function);
}

TokenStream printed(const std::vector<ParsedAttribute>& attributes) {
    TokenStream out;
    print(attributes, out);
    return out;
}

// The full parser lifts inner attributes out of the body. The lenient one does not look inside the
// braces, so there they stay at the front of body_tokens and inner_attributes is empty.
TEST(FunctionRecord, InnerAttributesFromEitherBuilder) {
    const char* text = "fn f() { #![allow(unreachable_code)] let a = 1; a }";

    RawBodyFunction parsed = raw_body_from_parsed(parse_fn(text));
    EXPECT_TRUE(tokens_are(printed(parsed.inner_attributes), "#![allow(unreachable_code)]"));
    EXPECT_TRUE(tokens_are(parsed.body_tokens, "let a = 1; a"));

    Result<RawBodyFunction> lenient = parse_lenient(text);
    ASSERT_TRUE(lenient.ok()) << lenient.error().message();
    EXPECT_TRUE(lenient.value().inner_attributes.empty());
    EXPECT_TRUE(tokens_are(lenient.value().body_tokens, "#![allow(unreachable_code)] let a = 1; a"));
}

TEST(FunctionRecord, LenientParseTakesInnerAttributesBeforeTheBody) {
    Result<RawBodyFunction> f = parse_lenient("fn f() #![allow(unreachable_code)] #![a] { S }");
    ASSERT_TRUE(f.ok()) << f.error().message();
    EXPECT_TRUE(tokens_are(printed(f.value().inner_attributes), "#![allow(unreachable_code)] #![a]"));
    EXPECT_TRUE(tokens_are(f.value().body_tokens, "S"));
}

TEST(FunctionRecord, LenientParseKeepsABodyThatDoesNotParseExactly) {
    const char* text = "pub(crate) async unsafe fn f<T>(a: T) -> u8 where T: Copy { let = ; match { , } }";
    // Shows first that the full parser rejects this text; otherwise the lenient success below
    // would prove little.
    EXPECT_FALSE((parse_whole<ParsedFunctionItem>(lex_ok(text), parse_function_item)).ok());

    Result<RawBodyFunction> f = parse_lenient(text);
    ASSERT_TRUE(f.ok()) << f.error().message();
    TokenStream input = lex_ok(text);
    const Group* body = input[input.size() - 1].group();
    ASSERT_NE(body, nullptr);
    // The same tokens with the same spans and spacing.
    const TokenStream& kept = f.value().body_tokens;
    // Must stop the test on a mismatch, because the loop below indexes both streams by the size of
    // one.
    ASSERT_TRUE(equal_ignoring_spans(kept, body->stream));
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].span(), body->stream[i].span()) << i;
    EXPECT_EQ(f.value().body_braces.span, body->span);
    EXPECT_EQ(f.value().body_braces.open, body->open);
    EXPECT_EQ(f.value().body_braces.close, body->close);
    EXPECT_EQ(name_text(f.value().signature), "f");
}

// Each error points at the offending token: for `fn f(&self);` that is the `;` at column 12, where
// the body should open.
TEST(FunctionRecord, LenientParseErrors) {
    Result<RawBodyFunction> declaration = parse_lenient("fn f(&self);");
    ASSERT_FALSE(declaration.ok());
    EXPECT_EQ(declaration.error().message(), "expected curly braces");
    EXPECT_TRUE(at(declaration.error().span(), 12));

    Result<RawBodyFunction> no_function = parse_lenient("struct S;");
    ASSERT_FALSE(no_function.ok());
    EXPECT_TRUE(at(no_function.error().span(), 1));

    Result<RawBodyFunction> trailing = parse_lenient("fn f() {} x");
    ASSERT_FALSE(trailing.ok());
    EXPECT_EQ(trailing.error().message(), "unexpected token");
    EXPECT_TRUE(at(trailing.error().span(), 11));
}

// Doc comments become `#[doc]` attributes in their place among the others, with inner spaces kept.
// A body of inner attributes alone leaves body_tokens empty.
TEST(FunctionRecord, OuterAttributesKeepTheirOrder) {
    const char* text = "/// one\n#[inline] /** two */ #[must_use] pub fn f() { #![a] #![b] }";
    const char* expected = "#[doc = \" one\"] #[inline] #[doc = \" two \"] #[must_use]";
    RawBodyFunction parsed = raw_body_from_parsed(parse_fn(text));
    EXPECT_TRUE(tokens_are(printed(parsed.outer_attributes), expected));
    EXPECT_TRUE(tokens_are(printed(parsed.inner_attributes), "#![a] #![b]"));
    EXPECT_TRUE(parsed.body_tokens.empty());

    Result<RawBodyFunction> lenient = parse_lenient(text);
    ASSERT_TRUE(lenient.ok()) << lenient.error().message();
    EXPECT_TRUE(tokens_are(printed(lenient.value().outer_attributes), expected));
}

TEST(FunctionRecord, ParsedStatementsKeepTheirSpans) {
    RawBodyFunction f = raw_body_from_parsed(parse_fn("fn f() -> u32 {  let x = 1;\n  x + 1 }"));
    EXPECT_TRUE(tokens_are(f.body_tokens, "let x = 1; x + 1"));
    EXPECT_TRUE(at(f.body_tokens[0].span(), 18));
    // `let x = 1;` takes indexes 0 to 4, so index 5 is the `x` on the second line, column 3.
    EXPECT_TRUE(at(f.body_tokens[5].span(), 3, 2));
    EXPECT_TRUE(at(f.body_braces.open, 15));

    // Addresses are compared because the view refers to the record's own members, so the record
    // must outlive it.
    RawBodyFunctionView view = as_view(f);
    EXPECT_EQ(&view.body_tokens, &f.body_tokens);
    EXPECT_EQ(&view.signature, &f.signature);
}

TEST(FunctionRecord, NameTextKeepsTheRawPrefix) {
    EXPECT_EQ(name_text(parse_fn("fn r#type() {}").signature), "r#type");
}

}  // namespace
}  // namespace qv::expand_test
