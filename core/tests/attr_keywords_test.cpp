/*
 * Runs the same checks over the ten argument keywords by reducing each keyword type to a table row
 * of its word, probe, display text and parser. The probes must tell the words apart without
 * consuming anything, and the parsers must take exactly one token or, on failure, none. Finer
 * points, such as invisible groups and the kept span, are tried on a single keyword.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attr/keywords.h"
#include "attr_test_support.h"

namespace qv {
namespace {

using test::fails_with;
using test::lex_ok;

struct KeywordOps {
    std::string word;
    Lookahead::PeekFn peek;
    std::string_view display_text;
    Result<Span> (*parse)(ParseStream&);
};

template <class K>
KeywordOps ops_of(std::string word) {
    // The lambda captures nothing, so it converts to the plain function pointer in KeywordOps.
    // Returning just the span gives the differently typed parsers one common signature.
    return KeywordOps{std::move(word), &K::peek_keyword, K::keyword_display_text(), [](ParseStream& s) -> Result<Span> {
                          QV_TRY_ASSIGN(K keyword, K::parse_keyword(s));
                          return keyword.span;
                      }};
}

std::vector<KeywordOps> all_keywords() {
    return {ops_of<SkipAllKeyword>("skip_all"), ops_of<FollowsFromKeyword>("follows_from"),
            ops_of<ErrKeyword>("err"),          ops_of<RetKeyword>("ret"),
            ops_of<NameKeyword>("name"),        ops_of<SkipKeyword>("skip"),
            ops_of<LevelKeyword>("level"),      ops_of<FieldsKeyword>("fields"),
            ops_of<ParentKeyword>("parent"),    ops_of<TargetKeyword>("target")};
}

TEST(ArgumentKeywords, EachProbeMatchesItsOwnWordOnly) {
    for (const KeywordOps& probe : all_keywords()) {
        EXPECT_EQ(probe.display_text, "`" + probe.word + "`");
        // Every word is tried against every probe. Pairs such as `skip` and `skip_all` would
        // expose a probe that compares only a prefix.
        for (const KeywordOps& other : all_keywords()) {
            TokenStream tokens = lex_ok(other.word);
            ParseStream s(tokens);
            EXPECT_EQ(probe.peek(s), probe.word == other.word) << probe.word << " probed on " << other.word;
        }
    }
}

TEST(ArgumentKeywords, OnlyTheExactIdentifierMatches) {
    for (const char* text : {"Level", "LEVEL", "r#level", "levels", "lev", "\"level\"", "'level", "(level)", "=", ""}) {
        TokenStream tokens = lex_ok(text);
        ParseStream s(tokens);
        EXPECT_FALSE(LevelKeyword::peek_keyword(s)) << text;
    }
}

TEST(ArgumentKeywords, ProbeLooksThroughInvisibleGroups) {
    TokenStream inner = lex_ok("level");
    TokenStream tokens;
    // The group gets default spans, so the later span check shows that the keyword takes its span
    // from the word inside and not from the group around it.
    tokens.push(Group{Delimiter::None, inner, Span{}, Span{}, Span{}});
    ParseStream s(tokens);
    ASSERT_TRUE(LevelKeyword::peek_keyword(s));
    Result<LevelKeyword> keyword = LevelKeyword::parse_keyword(s);
    ASSERT_TRUE(keyword.ok());
    EXPECT_EQ(keyword.value().span, inner[0].span());
    // Taking the inner word must also leave the group, or the stream would not be at its end.
    EXPECT_TRUE(s.at_end());
}

TEST(ArgumentKeywords, ParseKeepsTheSpanAndConsumesOneToken) {
    TokenStream tokens = lex_ok("  fields x");
    ParseStream s(tokens);
    Result<FieldsKeyword> keyword = FieldsKeyword::parse_keyword(s);
    ASSERT_TRUE(keyword.ok());
    EXPECT_EQ(keyword.value().span, tokens[0].span());
    EXPECT_TRUE(s.peek_keyword("x"));
}

TEST(ArgumentKeywords, ParseFailsWithoutConsuming) {
    for (const KeywordOps& keyword : all_keywords()) {
        TokenStream tokens = lex_ok("other");
        ParseStream s(tokens);
        EXPECT_TRUE(fails_with(keyword.parse(s), "expected `" + keyword.word + "`", 1));
        // The stream still stands at `other`, so a caller can try another keyword after a failed
        // parse.
        EXPECT_TRUE(s.peek_keyword("other"));
    }
    TokenStream empty;
    ParseStream s(empty);
    EXPECT_TRUE(fails_with(LevelKeyword::parse_keyword(s), "unexpected end of input, expected `level`", 0));
}

}  // namespace
}  // namespace qv
