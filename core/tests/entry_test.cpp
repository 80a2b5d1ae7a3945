// The macro entry: which of its output forms each kind of input gets.
#include <gtest/gtest.h>

#include "flat_tokens.h"
#include "lib.h"

namespace qv {
namespace {

using namespace expand_test;

// Arguments and item are lexed as separate texts, so a column in these tests counts from 1 in
// whichever string the token came from. Column 0 marks a token placed at the call site.
TokenStream run(std::string_view args, std::string_view item) { return instrument(lex_ok(args), lex_ok(item)); }

// The output is exactly one `::core::compile_error! { "message" }`.
testing::AssertionResult only_error(const TokenStream& out, std::string_view message, Span* span = nullptr) {
    TokenStream want;
    want.append(SyntaxError(Span{}, std::string(message)).to_compile_error());
    if (!equal_ignoring_spans(out, want)) {
        return testing::AssertionFailure() << "output: " << to_source(out);
    }
    // Indexing is fine here because the output has just matched a non-empty error. The span is
    // handed back so that the caller can check where the error points.
    if (span) *span = out[0].span();
    return testing::AssertionSuccess();
}

TEST(Entry, ArgumentErrorsAreTheWholeOutput) {
    Span span;
    EXPECT_TRUE(only_error(run("name = \"a\", name = \"b\"", "fn f() {}"), "expected only a single `name` argument",
                           &span));
    // Column 13 is the second `name`, the duplicate, and not the first one at column 1.
    EXPECT_TRUE(at(span, 13));
    EXPECT_TRUE(only_error(run("err(level = 1, Debug, Display)", "fn f() {}"), "unexpected token, expected `)`",
                           &span));
    // Column 21 is the comma after `Debug`, where the closing parenthesis was expected.
    EXPECT_TRUE(at(span, 21));
}

TEST(Entry, ConstFunctionsAreRefusedAtTheCallSite) {
    for (const char* item : {"const fn f() {}", "const unsafe fn g() {}", "pub const fn h() -> u8 { 1 }"}) {
        TokenStream out = run("", item);
        EXPECT_TRUE(tokens_are(out, "compile_error!(\"the `#[instrument]` attribute may not be used with `const fn`s\")"))
            << item;
        EXPECT_TRUE(at(out[0].span(), 0));
        // The output is `compile_error`, `!` and a group, so index 2 is the group and its first
        // token is the message. Both the macro name and the message must sit at the call site.
        EXPECT_TRUE(at(out[2].group()->stream[0].span(), 0));
    }
    // A const fn whose body does not parse takes the lenient way and keeps `const`.
    EXPECT_TRUE(starts_with_tokens(run("", "const fn f() { let = ; }"), "const fn f() {}"));
}

TEST(Entry, BodiesThatDoNotParseAreInstrumentedAsWritten) {
    // `let = ;` lexes but is no valid statement, so the body can only be carried along as raw
    // tokens.
    TokenStream out = run("", "fn f() { let = ; }");
    EXPECT_TRUE(contains_tokens(out, "::quorvel::span!"));
    EXPECT_TRUE(contains_tokens(out, "{ let = ; }"));

    TokenStream inner = run("", "fn f() #![allow(unreachable_code)] { 1 }");
    EXPECT_TRUE(starts_with_tokens(inner, "fn f() { #![allow(unreachable_code)] {} }"));
}

TEST(Entry, ItemsThatAreNoFunctionBecomeTheLenientParsersError) {
    Span span;
    TokenStream out = run("", "struct S;");
    // `::core::compile_error! { ... }` is eight tokens: four colons, two names, `!` and the group.
    ASSERT_EQ(out.size(), 8u) << to_source(out);
    EXPECT_TRUE(at(out[0].span(), 1));
    EXPECT_TRUE(only_error(run("", "fn f(&self);"), "expected curly braces", &span));
    // Column 12 is the `;` that stands where the body should be.
    EXPECT_TRUE(at(span, 12));
    EXPECT_TRUE(only_error(run("", "fn f() {} fn g() {}"), "unexpected token", &span));
    // Column 11 is the second `fn`, the first token left over after a complete function.
    EXPECT_TRUE(at(span, 11));
}

TEST(Entry, PlainAndAsyncFunctionsAreInstrumented) {
    TokenStream sync = run("", "fn f(a: u32) -> u32 { a + 1 }");
    EXPECT_TRUE(starts_with_tokens(sync, "fn f(a: u32) -> u32 { {} #[allow(clippy::suspicious_else_formatting)] {} }"));

    TokenStream async = run("", "async fn a() -> u32 { 1 }");
    EXPECT_TRUE(starts_with_tokens(async, "async fn a() -> u32 { {} let __quorvel_attr_span = }"));
    EXPECT_TRUE(contains_tokens(async, "::quorvel::Instrument::instrument"));

    TokenStream wrapper = run("", "fn w() -> F { Box::pin(async move { 1 }) }");
    EXPECT_TRUE(starts_with_tokens(wrapper, "fn w() -> F { ::std::boxed::Box::pin(async move {}) }"));
}

TEST(Entry, UnrecognisedArgumentsBecomeWarningsInTheBody) {
    // Unlike the argument errors in the first test, an unknown `foo` does not stop the expansion:
    // the function is still emitted, with a warning block at the start of its body.
    TokenStream out = run("foo", "fn f() {}");
    EXPECT_TRUE(starts_with_tokens(out, "fn f() { { #[warn(deprecated)] {} } }"));
}

}  // namespace
}  // namespace qv
