/*
 * Checks that parse_tokens and quote build the expected tokens and give them the right spans.
 * Structure is compared against freshly lexed text with spans ignored, so the spans need their own
 * checks.
 */
#include "syntax/quote.h"

#include <gtest/gtest.h>

#include "syntax/lexer.h"
#include "syntax/printer.h"

namespace qv {
namespace {

// Falls back to an empty stream after recording the failure, so value() is never called on a
// failed result.
TokenStream lexed(std::string_view text) {
    Result<TokenStream> r = lex(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? r.value() : TokenStream();
}

TEST(Quote, ParseTokensPutsEveryTokenAtTheSpan) {
    Span at{7, 3, 4};
    TokenStream tokens = parse_tokens("f(x)[0]", at);
    EXPECT_TRUE(equal_ignoring_spans(tokens, lexed("f(x)[0]")));
    EXPECT_EQ(tokens[0].span(), at);
    const Group* g = tokens[1].group();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->open, at);
    EXPECT_EQ(g->close, at);
    EXPECT_EQ(g->stream[0].span(), at);
}

TEST(Quote, FillsHolesAndKeepsAttributes) {
    Span at{1, 1, 1};
    TokenStream name = lexed("answer");  // keeps its own span
    TokenStream value = lexed("6 * 7");
    TokenStream out = quote("#[inline] let #name = { #value };", at, {{"name", &name}, {"value", &value}});
    EXPECT_TRUE(equal_ignoring_spans(out, lexed("#[inline] let answer = { 6 * 7 };"))) << to_source(out);
    EXPECT_EQ(out[0].span(), at);
    // Index 3 is the filled #name hole, after `#`, the bracket group and `let`.
    EXPECT_EQ(out[3].span(), name[0].span());
}

}  // namespace
}  // namespace qv
