/*
 * Checks the wording and the column of the errors that the parsing layer reports. Each test lexes
 * a short text, moves a ParseStream through it, and compares the resulting error with an expected
 * message and column through fails_with. Columns count from 1, and column 0 stands for the end of
 * the top-level input, where there is no token to point at. The tests go from single lookahead
 * probes, through positions in and around groups, to whole parses that leave tokens behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "attr_test_support.h"
#include "syntax/parse_stream.h"

namespace qv {
namespace {

using test::fails_with;
using test::lex_ok;

// A probe that matches nothing, used to add a failed name to a Lookahead whatever the next token
// is.
bool never(const ParseStream&) { return false; }

struct LookaheadCase {
    const char* input;
    int probes;  // how many of: string literal, integer literal, identifier
    std::string message;
    uint32_t column;
};

// The first `probes` probes run at the start of `input`, or inside its
// first group when `in_group` is set; none of them matches.
SyntaxError lookahead_error(ParseStream& s, int probes) {
    Lookahead look(s);
    // The order here fixes the order of names in the expected messages. `probes` must stay between
    // 0 and 3, the length of this array, because the loop doesn't check it.
    const std::pair<Lookahead::PeekFn, const char*> all[] = {
        {peek_string_literal_token, "string literal"},
        {peek_int_literal_token, "integer literal"},
        {peek_ident_token, "identifier"},
    };
    for (int i = 0; i < probes; ++i) EXPECT_FALSE(look.peek(all[i].first, all[i].second));
    return look.error();
}

TEST(Lookahead, MessageListsTheFailedProbesInOrder) {
    // The wording depends on how many probes failed: one name stands alone, two are joined by
    // "or", and three follow "one of:". With no probes only the "unexpected" part is left.
    const LookaheadCase cases[] = {
        {", x", 1, "expected string literal", 1},
        {", x", 2, "expected string literal or integer literal", 1},
        {", x", 3, "expected one of: string literal, integer literal, identifier", 1},
        {"(x)", 3, "expected one of: string literal, integer literal, identifier", 1},
        {"", 1, "unexpected end of input, expected string literal", 0},
        {"", 3, "unexpected end of input, expected one of: string literal, integer literal, identifier", 0},
        {"x", 0, "unexpected token", 1},
        {"", 0, "unexpected end of input", 0},
    };
    for (const LookaheadCase& c : cases) {
        TokenStream tokens = lex_ok(c.input);
        ParseStream s(tokens);
        EXPECT_TRUE(fails_with(Status(lookahead_error(s, c.probes)), c.message, c.column)) << c.input;
    }
}

TEST(Lookahead, StopsAtTheFirstMatchAndPlatformProbesRecogniseTheirKinds) {
    TokenStream tokens = lex_ok("-3");
    ParseStream s(tokens);
    Lookahead look(s);
    EXPECT_FALSE(look.peek(peek_string_literal_token, "string literal"));
    EXPECT_TRUE(look.peek(peek_int_literal_token, "integer literal"));
    // Probing goes on after a match here to show that only failed names are collected: the error
    // below lists "string literal" and "never" but not the integer literal that matched. That
    // match also shows that the integer probe accepts a leading minus sign.
    EXPECT_FALSE(look.peek(never, "never"));
    EXPECT_TRUE(fails_with(Status(look.error()), "expected string literal or never", 1));

    // The four flags are the expected answers of the four peek functions on the first token. Byte
    // strings don't count as strings, 1.5 is no integer, and neither `self` nor `_` is an
    // identifier.
    struct Case {
        const char* input;
        bool string, integer, ident, comma;
    };
    const Case cases[] = {
        {R"("s")", true, false, false, false}, {R"(r#"s"#)", true, false, false, false},
        {R"(b"s")", false, false, false, false}, {"1u8", false, true, false, false},
        {"1.5", false, false, false, false},   {"x", false, false, true, false},
        {"self", false, false, false, false},  {"_", false, false, false, false},
        {",", false, false, false, true},      {"", false, false, false, false},
    };
    for (const Case& c : cases) {
        TokenStream t = lex_ok(c.input);
        ParseStream p(t);
        EXPECT_EQ(peek_string_literal_token(p), c.string) << c.input;
        EXPECT_EQ(peek_int_literal_token(p), c.integer) << c.input;
        EXPECT_EQ(peek_ident_token(p), c.ident) << c.input;
        EXPECT_EQ(peek_comma_token(p), c.comma) << c.input;
    }
}

TEST(PositionRule, AtTheTopLevelAndInsideAGroup) {
    // The columns below come from this text: a is 1, the parentheses are 3 and 5, b is 4, and the
    // brackets are 7 and 9.
    TokenStream tokens = lex_ok("a (b) [ ]");
    ParseStream s(tokens);
    EXPECT_TRUE(fails_with(Status(s.error("m")), "m", 1));
    ASSERT_TRUE(s.parse_any_ident().ok());
    EXPECT_TRUE(fails_with(Status(s.error("m")), "m", 3));  // a group: its opening delimiter
    // Takes the whole group from `s` at once. The content is then read through its own stream, so
    // `s` already stands at the bracket while b is still unread.
    Result<GroupStream> parens = s.parse_group(Delimiter::Parenthesis);
    ASSERT_TRUE(parens.ok());
    EXPECT_TRUE(fails_with(Status(parens.value().content.error("m")), "m", 4));
    ASSERT_TRUE(parens.value().content.parse_any_ident().ok());
    // At the end of a group: its closing delimiter, with the prefix.
    EXPECT_TRUE(fails_with(Status(parens.value().content.error("m")), "unexpected end of input, m", 5));
    Result<GroupStream> brackets = s.parse_group(Delimiter::Bracket);
    ASSERT_TRUE(brackets.ok());
    EXPECT_TRUE(fails_with(brackets.value().content.parse_punct("="), "expected `=`", 9));  // no prefix
    // Both groups are consumed, so `s` is at its end. error and parse_group add the end-of-input
    // prefix there, but parse_punct doesn't.
    EXPECT_TRUE(fails_with(Status(s.error("m")), "unexpected end of input, m", 0));
    EXPECT_TRUE(fails_with(s.parse_punct("="), "expected `=`", 0));
    EXPECT_TRUE(fails_with(s.parse_group(Delimiter::Parenthesis), "unexpected end of input, expected parentheses", 0));
}

// Enters the first group (when there is one) and reads one identifier
// inside it; `fail` makes the parser itself fail afterwards.
Result<std::monostate> one_ident_in_group(ParseStream& s, bool fail) {
    if (s.cursor().group()) {
        QV_TRY_ASSIGN(GroupStream group, s.parse_any_group());
        // Passes false so that only the outermost call can raise its own error. Tokens left in the
        // group are not checked here; the function still succeeds, and parse_whole has to report
        // them.
        QV_TRY(one_ident_in_group(group.content, false));
    } else {
        QV_TRY(s.parse_any_ident());
    }
    // Raised after the group is consumed, so for "(a b) c" it points at c, column 7, and not at
    // the leftover b in column 4.
    if (fail) return s.error("own error");
    return std::monostate{};
}

TEST(ParseWhole, LeftoverTokens) {
    struct Case {
        const char* input;
        bool fail;
        std::string message;
        uint32_t column;
    };
    const Case cases[] = {
        {"(a b)", false, "unexpected token, expected `)`", 4},
        {"{a b}", false, "unexpected token, expected `}`", 4},
        {"[a b]", false, "unexpected token, expected `]`", 4},
        {"a b", false, "unexpected token", 3},
        {"a (b)", false, "unexpected token", 3},
        {"(a) b", false, "unexpected token", 5},
        // The innermost group is finished first; the first leftover wins over later ones.
        {"((a b) c) d", false, "unexpected token, expected `)`", 5},
        // The parser's own error comes first.
        {"(a b) c", true, "own error", 7},
    };
    for (const Case& c : cases) {
        Result<std::monostate> result = parse_whole<std::monostate>(
            lex_ok(c.input), [&](ParseStream& s) { return one_ident_in_group(s, c.fail); });
        EXPECT_TRUE(fails_with(result, c.message, c.column)) << c.input;
    }
    // The counterpart to the table: with every token read, the same parser succeeds.
    EXPECT_TRUE(parse_whole<std::monostate>(lex_ok("(a)"), [](ParseStream& s) {
                    return one_ident_in_group(s, false);
                }).ok());
}

}  // namespace
}  // namespace qv
