#include "syntax/syntax_error.h"

#include <gtest/gtest.h>

#include <vector>

#include "syntax/lexer.h"
#include "syntax/printer.h"

namespace qv {
namespace {

// Every span in the stream: leaves, and a group's whole, opening and closing spans.
void collect_spans(const TokenStream& stream, std::vector<Span>& out) {
    for (const TokenTree& tree : stream) {
        out.push_back(tree.span());
        if (const Group* g = tree.group()) {
            out.push_back(g->open);
            out.push_back(g->close);
            collect_spans(g->stream, out);
        }
    }
}

TEST(SyntaxError, RendersOneCompileErrorPerMessageAtItsSpan) {
    Span first{3, 1, 3};
    Span second{10, 2, 5};
    SyntaxError error(first, "a");
    error.combine(SyntaxError(second, "b"));
    EXPECT_EQ(error.message(), "a");
    EXPECT_EQ(error.span(), first);

    TokenStream out = error.to_compile_error();
    Result<TokenStream> expected = lex(R"(::core::compile_error! { "a" } ::core::compile_error! { "b" })");
    ASSERT_TRUE(expected.ok());
    EXPECT_TRUE(equal_ignoring_spans(out, expected.value())) << to_source(out);

    // Both invocations have the same shape: the first half of the trees
    // belongs to the first message.
    std::vector<TokenTree> trees(out.begin(), out.end());
    ASSERT_EQ(trees.size() % 2, 0u);
    size_t half = trees.size() / 2;
    std::vector<Span> spans_a, spans_b;
    collect_spans(TokenStream(std::vector<TokenTree>(trees.begin(), trees.begin() + half)), spans_a);
    collect_spans(TokenStream(std::vector<TokenTree>(trees.begin() + half, trees.end())), spans_b);
    for (Span s : spans_a) EXPECT_EQ(s, first);
    for (Span s : spans_b) EXPECT_EQ(s, second);
}

}  // namespace
}  // namespace qv
