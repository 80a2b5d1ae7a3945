/*
 * Covers the values of `level = ...` and of name-like arguments: what is accepted, what each
 * prints and where each error stands. A level is parsed into a variant holding one of five fixed
 * levels or a path of the user's, then cloned or emitted as tokens. Fixed levels are emitted with
 * call-site spans, whereas paths, strings and identifiers keep the spans they were written with.
 * Some cases run the level parser alone and others the whole argument parser, since the position
 * of an error depends on what follows the value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attr/level.h"
#include "attr_test_support.h"

namespace qv {
namespace {

using test::fails_with;
using test::lex_ok;
using test::parse_args;
using test::tokens_are;

const std::string kUnknownLevel =
    "unknown verbosity level, expected one of \"trace\", \"debug\", \"info\", \"warn\", or \"error\", or a number 1-5";
const std::string kBadLevelValue = "expected one of: string literal, integer literal, identifier";

Result<VerbosityLevel> parse_level(std::string_view text) {
    return parse_whole<VerbosityLevel>(lex_ok(text), parse_level_argument);
}

// Guards the expected text itself, which the error tests below reuse in several combinations.
TEST(LevelValue, MessageIsExact) { EXPECT_EQ(kUnknownLevel.size(), 102u); }

struct LevelCase {
    const char* text;
    size_t variant;  // index in VerbosityLevel: Trace 0 .. Error 4, UserPath 5
};

TEST(LevelValue, Parses) {
    // Names match without regard to ASCII case and after escapes are resolved, so raw and escaped
    // strings work too. A number n selects index n - 1 whatever its base, underscores or type
    // suffix: `0b11` is 3 and gives index 2. Any accepted path lands in index 5 without its
    // meaning being checked, even `MY_LEVEL`.
    const LevelCase cases[] = {
        {R"(level = "INFO")", 2},   {R"(level = "info")", 2},        {R"(level = "iNfO")", 2},
        {R"(level = "TRACE")", 0},  {R"(level = "Debug")", 1},       {R"(level = "wArN")", 3},
        {R"(level = "error")", 4},  {R"(level = r"warn")", 3},       {R"(level = r#"Error"#)", 4},
        {R"(level = "\x69nfo")", 2},
        {"level = 1", 0},           {"level = 2", 1},                {"level = 3", 2},
        {"level = 4", 3},           {"level = 5", 4},                {"level = 0x3", 2},
        {"level = 0o3", 2},         {"level = 0b11", 2},             {"level = 3u64", 2},
        {"level = 3_", 2},          {"level = 0x0000_0005i32", 4},   {"level = 003", 2},
        {"level = Level::WARN", 5}, {"level = quorvel::Level::DEBUG", 5}, {"level = MY_LEVEL", 5},
        {"level = r#level", 5},     {"level = levels::Table<u8>::X", 5},
    };
    for (const LevelCase& c : cases) {
        Result<VerbosityLevel> level = parse_level(c.text);
        ASSERT_TRUE(level.ok()) << c.text << ": " << level.error().message();
        EXPECT_EQ(level.value().index(), c.variant) << c.text;
    }
}

struct LevelErrorCase {
    const char* text;
    const std::string& message;
    uint32_t column;  // 0: the call site
};

TEST(LevelValue, Errors) {
    // Declared before the table because the message field of each case is a reference and needs a
    // string that outlives the loop.
    const std::string eoi_unknown = "unexpected end of input, " + kUnknownLevel;
    // Two kinds of failure are told apart. A string or integer that names no level is consumed
    // first, so the error falls on whatever comes next; another kind of token is refused where it
    // stands, at column 9. The number 18446744073709551619 is 2^64 + 3, so arithmetic that wrapped
    // at 64 bits would take it for 3, the info level.
    const LevelErrorCase cases[] = {
        // A literal that names no level: the error stands after it, here at
        // the end of the input.
        {R"(level = "info ")", eoi_unknown, 0},
        {R"(level = "verbose")", eoi_unknown, 0},
        {R"(level = "")", eoi_unknown, 0},
        {R"(level = "İnfo")", eoi_unknown, 0},
        {"level = 0", eoi_unknown, 0},
        {"level = 6", eoi_unknown, 0},
        {"level = 1_000", eoi_unknown, 0},
        {"level = -1", eoi_unknown, 0},
        {"level = -3", eoi_unknown, 0},
        {"level = 18446744073709551619", eoi_unknown, 0},
        // Not a level value at all: at the value.
        {"level = 3.0", kBadLevelValue, 9},
        {"level = 'i'", kBadLevelValue, 9},
        {R"(level = b"info")", kBadLevelValue, 9},
        {"level = self::X", kBadLevelValue, 9},
        {"level = crate::X", kBadLevelValue, 9},
        {"level = super::X", kBadLevelValue, 9},
        {"level = Self::X", kBadLevelValue, 9},
        {"level = ::X", kBadLevelValue, 9},
        {"level = true", kBadLevelValue, 9},
        {"level = _", kBadLevelValue, 9},
        {"level = (3)", kBadLevelValue, 9},
    };
    for (const LevelErrorCase& c : cases) EXPECT_TRUE(fails_with(parse_level(c.text), c.message, c.column)) << c.text;

    static const std::string expected_eq = "expected `=`";
    EXPECT_TRUE(fails_with(parse_level("level 3"), expected_eq, 7));
    EXPECT_TRUE(fails_with(parse_level("level"), expected_eq, 0));  // no end-of-input prefix
    EXPECT_TRUE(fails_with(parse_level("level ="), "unexpected end of input, " + kBadLevelValue, 0));
    // Only the failure of the unfinished path is pinned, not its message.
    EXPECT_FALSE(parse_level("level = a::").ok());
}

TEST(LevelValue, UnknownLevelStandsAfterTheLiteral) {
    // The literal `"verbose"` fills columns 9 to 17, so the error lands on the comma at 18.
    // Because a token follows, the message has no end-of-input prefix.
    EXPECT_TRUE(fails_with(parse_args(R"(level = "verbose", skip(a))"), kUnknownLevel, 18));
    EXPECT_TRUE(fails_with(parse_args("level = 0 (a)"), kUnknownLevel, 11));
    EXPECT_TRUE(fails_with(parse_args(R"(level = "verbose")"), "unexpected end of input, " + kUnknownLevel, 0));
    // Inside `err(...)` the end of the group is its closing parenthesis.
    EXPECT_TRUE(fails_with(parse_args("err(level = 9)"), "unexpected end of input, " + kUnknownLevel, 14));
    // The minus sign belongs to the literal: `-1` fills columns 13 and 14, and the comma at 15
    // gets the error.
    EXPECT_TRUE(fails_with(parse_args("ret(level = -1, Debug)"), kUnknownLevel, 15));
}

TEST(LevelValue, IntegerLiteralEquals) {
    struct Case {
        const char* literal;
        uint64_t value;
        bool equal;
    };
    // A minus sign rules out equality even for `-0` and 0. Underscores and suffixes do not count,
    // so `1_0u8` equals 10. The last two rows sit on either side of the 64-bit limit: 2^64 must
    // not wrap round to equal 0.
    const Case cases[] = {
        {"3", 3, true},         {"0x3", 3, true},    {"3", 4, false},
        {"-3", 3, false},       {"-0", 0, false},    {"1_0u8", 10, true},
        {"18446744073709551615", 18446744073709551615u, true},
        {"18446744073709551616", 0, false},
    };
    for (const Case& c : cases) {
        TokenStream tokens = lex_ok(c.literal);
        ParseStream s(tokens);
        Result<IntLit> lit = s.parse_int_literal();
        ASSERT_TRUE(lit.ok()) << c.literal;
        EXPECT_EQ(integer_literal_equals(lit.value(), c.value), c.equal) << c.literal << " == " << c.value;
    }
}

TEST(LevelValue, EmitsLevelConstantsAtTheCallSite) {
    const std::pair<VerbosityLevel, const char*> cases[] = {
        {Trace{}, "::quorvel::Level::TRACE"}, {Debug{}, "::quorvel::Level::DEBUG"},
        {Info{}, "::quorvel::Level::INFO"},   {Warn{}, "::quorvel::Level::WARN"},
        {Error{}, "::quorvel::Level::ERROR"},
    };
    for (const auto& [level, text] : cases) {
        // Starting from a stream that already holds `x` shows that the emitter appends and does
        // not replace.
        TokenStream out = lex_ok("x");
        emit_verbosity_level(level, out);
        EXPECT_TRUE(tokens_are(out, std::string("x ") + text));
        // Index 0 is skipped since `x` keeps its lexed span.
        for (size_t i = 1; i < out.size(); ++i) EXPECT_TRUE(out[i].span().is_call_site());
    }
}

TEST(LevelValue, PathKeepsItsTokensAndSpans) {
    for (const char* text : {"level = Level::WARN", "level = quorvel::Level::DEBUG"}) {
        TokenStream input = lex_ok(text);
        Result<VerbosityLevel> level = parse_whole<VerbosityLevel>(input, parse_level_argument);
        ASSERT_TRUE(level.ok()) << text;
        ASSERT_TRUE(std::holds_alternative<UserPath>(level.value()));
        VerbosityLevel copy = clone_verbosity_level(level.value());
        // The clone goes through the same checks as the parsed value, so losing spans while
        // copying would fail here.
        for (const VerbosityLevel* printed : {&level.value(), &copy}) {
            TokenStream out;
            emit_verbosity_level(*printed, out);
            // The first two input tokens, `level` and `=`, are not part of the value. `level =
            // Level::WARN` has six tokens, `::` counting as two, and prints four, hence the offset
            // of 2 in the comparisons.
            ASSERT_EQ(out.size(), input.size() - 2) << text;
            for (size_t i = 0; i < out.size(); ++i) {
                EXPECT_TRUE(equal_ignoring_spans(out[i], input[i + 2])) << text;
                EXPECT_EQ(out[i].span(), input[i + 2].span()) << text;
            }
        }
    }
}

TEST(NameValue, StringOrIdentifier) {
    struct Case {
        const char* args;
        bool is_string;
        const char* printed;
    };
    // A string keeps its written form, including the raw prefix. Identifiers may repeat an
    // argument word such as `level`, and a lone string stands for the name without `name =`.
    const Case cases[] = {
        {R"(name = "checkout")", true, R"("checkout")"},
        {R"(name = r"a\b")", true, R"(r"a\b")"},
        {"name = checkout", false, "checkout"},
        {"name = level", false, "level"},
        {"name = r#type", false, "r#type"},
        {R"("work")", true, R"("work")"},
    };
    for (const Case& c : cases) {
        TokenStream input = lex_ok(c.args);
        Result<ArgumentRecord> record = parse_whole<ArgumentRecord>(input, parse_argument_record);
        ASSERT_TRUE(record.ok()) << c.args << ": " << record.error().message();
        ASSERT_TRUE(record.value().span_name) << c.args;
        const StringOrIdentifier& name = *record.value().span_name;
        EXPECT_EQ(std::holds_alternative<StringLiteral>(name), c.is_string) << c.args;
        const StringOrIdentifier copy = clone_string_or_identifier(name);
        for (const StringOrIdentifier* value : {&name, &copy}) {
            TokenStream out;
            emit_string_or_identifier(*value, out);
            EXPECT_TRUE(tokens_are(out, c.printed)) << c.args;
            ASSERT_EQ(out.size(), 1u);
            // The value is the last input token both in `name = x` and in the lone string, so one
            // index serves all cases.
            EXPECT_EQ(out[0].span(), input[input.size() - 1].span()) << c.args;
        }
    }
}

TEST(NameValue, Errors) {
    struct Case {
        const char* args;
        std::string message;
        uint32_t column;
    };
    // Rust keywords are refused by name, while other wrong tokens get the general message. `name =
    // 5 checkout` fails at the 5 and does not skip ahead to the identifier. A missing `=` at the
    // end of the input has no end-of-input prefix, unlike a missing value.
    const Case cases[] = {
        {"name = fn", "expected identifier, found keyword `fn`", 8},
        {"name = _", "expected identifier, found keyword `_`", 8},
        {"target = self", "expected identifier, found keyword `self`", 10},
        {"name = 5", "expected identifier", 8},
        {"name = 5 checkout", "expected identifier", 8},
        {"name = (x)", "expected identifier", 8},
        {"name =", "unexpected end of input, expected identifier", 0},
        {R"(name "x")", "expected `=`", 6},
        {"target", "expected `=`", 0},
    };
    for (const Case& c : cases) EXPECT_TRUE(fails_with(parse_args(c.args), c.message, c.column)) << c.args;
}

}  // namespace
}  // namespace qv
