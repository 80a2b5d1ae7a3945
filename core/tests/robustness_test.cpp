// Random and mutated inputs: nothing crashes or throws, every failure is a
// SyntaxError inside the input, and whatever lexes has consistent spans and
// literals, and prints and lexes back to the same tokens.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "random_inputs.h"
#include "syntax/lexer.h"
#include "syntax/literal.h"
#include "syntax/printer.h"
#include "token_dump.h"

namespace qv {
namespace {

// Where each byte offset of a text stands (line and column, 1-based; the
// columns of the first line start after a byte order mark).
class Positions {
public:
    explicit Positions(const std::string& text) : size_(text.size()) {
        line_starts_.push_back(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') line_starts_.push_back(i + 1);
        }
    }

    Span span_at(uint32_t offset) const {
        auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
        size_t line = after == line_starts_.begin() ? 1 : static_cast<size_t>(after - line_starts_.begin());
        size_t start = line_starts_[line - 1];
        uint32_t column = offset >= start ? static_cast<uint32_t>(offset - start + 1) : 1;
        return Span{offset + 1, static_cast<uint32_t>(line), column};
    }

    // Whether the span is at a byte of the text (or just past its end) and
    // its line and column are those of that byte.
    bool consistent(Span span) const { return span.id >= 1 && span.id <= size_ + 1 && span == span_at(span.id - 1); }

private:
    size_t size_;
    std::vector<size_t> line_starts_;
};

// Every span of the stream agrees with its id, and every literal reads back
// as the kind of literal that the lexer took it for.
void expect_consistent_tokens(const std::string& text, const TokenStream& stream) {
    Positions positions(text);
    std::vector<const TokenStream*> pending{&stream};
    while (!pending.empty()) {
        const TokenStream* s = pending.back();
        pending.pop_back();
        for (const TokenTree& tree : *s) {
            ASSERT_TRUE(positions.consistent(tree.span())) << text;
            if (const Group* g = tree.group()) {
                ASSERT_TRUE(positions.consistent(g->close)) << text;
                pending.push_back(&g->stream);
            } else if (const Literal* lit = tree.literal()) {
                LiteralKind kind = literal_kind(lit->text);
                ASSERT_NE(kind, LiteralKind::Unknown) << lit->text;
                if (kind == LiteralKind::Str || kind == LiteralKind::RawStr) {
                    ASSERT_TRUE(string_literal_value(lit->text)) << lit->text;
                }
                if (kind == LiteralKind::Int) {
                    ASSERT_TRUE(integer_literal_digits(lit->text)) << lit->text;
                }
            }
        }
    }
}

void check_input(const std::string& input) {
    Result<TokenStream> lexed = lex(input);
    if (!lexed.ok()) {
        EXPECT_FALSE(lexed.error().message().empty());
        EXPECT_TRUE(Positions(input).consistent(lexed.error().span())) << input;
        return;
    }
    ASSERT_NO_FATAL_FAILURE(expect_consistent_tokens(input, lexed.value()));
    std::string printed = to_source(lexed.value());
    Result<TokenStream> again = lex(printed);
    ASSERT_TRUE(again.ok()) << "input: " << input << "\nprinted: " << printed << "\nerror: " << again.error().message();
    EXPECT_TRUE(equal_ignoring_spans(lexed.value(), again.value())) << "input: " << input << "\nprinted: " << printed;
}

TEST(Robustness, LexerOnRandomBytes) {
    testing::RandomInputs inputs(12345);
    for (int i = 0; i < 1500; ++i) {
        ASSERT_NO_FATAL_FAILURE(check_input(inputs.random_bytes(96)));
    }
}

TEST(Robustness, LexerOnTokenSoup) {
    testing::RandomInputs inputs(271828);
    for (int i = 0; i < 1500; ++i) {
        ASSERT_NO_FATAL_FAILURE(check_input(inputs.token_soup(60)));
    }
}

TEST(Robustness, LexerOnMutatedRust) {
    testing::RandomInputs inputs(314159);
    const std::vector<std::string_view>& seeds = testing::rust_seed_texts();
    for (std::string_view seed : seeds) ASSERT_NO_FATAL_FAILURE(check_input(std::string(seed)));
    for (int i = 0; i < 3000; ++i) {
        std::string_view seed = seeds[inputs.below(seeds.size())];
        ASSERT_NO_FATAL_FAILURE(check_input(inputs.mutate(seed, 1 + inputs.below(6))));
    }
}

}  // namespace
}  // namespace qv
