/*
 * Tests what is derived from a parsed ArgumentRecord: the level and target in effect, with their
 * defaults, and the block of Rust code that reports unrecognized input as compiler warnings.
 * Records come from parsing real argument text, so the spans in the results can be traced to the
 * tokens that were written. For the warnings, nested groups are flattened into parallel lists of
 * texts and spans, which lets every generated token be checked for both content and position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attr/queries.h"
#include "attr_test_support.h"
#include "syntax/tree.h"

namespace qv {
namespace {

using test::lex_ok;
using test::parse_args;
using test::spans_of;
using test::tokens_are;

ArgumentRecord record_of(std::string_view args) {
    Result<ArgumentRecord> record = parse_args(args);
    if (!record.ok()) {
        ADD_FAILURE() << args << ": " << record.error().message();
        // The failure is already recorded, and the default record merely lets the caller run to
        // its end.
        return default_argument_record();
    }
    return std::move(record).value();
}

TEST(RecordQueries, EffectiveSpanLevel) {
    // Without a `level` argument the level is Info.
    EXPECT_TRUE(std::holds_alternative<Info>(effective_span_level(record_of(""))));
    EXPECT_TRUE(std::holds_alternative<Error>(effective_span_level(record_of("level = 5"))));
    EXPECT_TRUE(std::holds_alternative<Trace>(effective_span_level(record_of("level = \"TRACE\""))));

    ArgumentRecord record = record_of("level = Level::WARN");
    // The result is a separate value that must match the record's path in text and spans. `Level`
    // stands at column 9 of `level = Level::WARN`, which shows that the user's position is kept
    // and not replaced by the call site.
    VerbosityLevel level = effective_span_level(record);
    ASSERT_TRUE(std::holds_alternative<UserPath>(level));
    TokenStream copy, original;
    emit_verbosity_level(level, copy);
    emit_verbosity_level(*record.span_level, original);
    EXPECT_TRUE(tokens_are(copy, "Level::WARN"));
    EXPECT_EQ(spans_of(copy), spans_of(original));
    EXPECT_EQ(copy[0].span().column, 9u);
}

TEST(RecordQueries, TargetTokens) {
    TokenStream module_path = target_tokens(record_of("name = x"));
    // Three trees at the top level: the identifier, the `!` and an empty group. The span loop
    // below sees four spans, since the group gives one for each parenthesis.
    ASSERT_EQ(module_path.size(), 3u);
    EXPECT_TRUE(tokens_are(module_path, "module_path!()"));
    for (Span span : spans_of(module_path)) EXPECT_TRUE(span.is_call_site());

    // A string and an identifier are both passed through as the single written token, found at
    // index 2 after `target` and `=`.
    for (const char* args : {R"(target = "app::db")", "target = db"}) {
        TokenStream input = lex_ok(args);
        Result<ArgumentRecord> record = parse_whole<ArgumentRecord>(input, parse_argument_record);
        ASSERT_TRUE(record.ok());
        TokenStream target = target_tokens(record.value());
        ASSERT_EQ(target.size(), 1u);
        EXPECT_TRUE(equal_ignoring_spans(target[0], input[2])) << args;
        EXPECT_EQ(target[0].span(), input[2].span()) << args;
    }
}

TEST(WarningsBlock, EmptyWithoutWarnings) {
    TokenStream block = warnings_block(record_of("level = 1, skip(a)"));
    // With nothing to report there is still one empty pair of braces, so the result is a valid
    // block in either case.
    ASSERT_EQ(block.size(), 1u);
    ASSERT_NE(block[0].group(), nullptr);
    EXPECT_EQ(block[0].group()->delimiter, Delimiter::Brace);
    EXPECT_TRUE(block[0].group()->stream.empty());
    EXPECT_TRUE(block[0].group()->open.is_call_site());
    EXPECT_TRUE(block[0].group()->close.is_call_site());
}

// The tokens of a stream in order, a group as its opening delimiter, its
// contents and its closing delimiter.
void flatten(const TokenStream& stream, std::vector<std::string>& texts, std::vector<Span>& spans) {
    // Indexed by the numeric value of Delimiter, so the order must be parenthesis, brace, bracket,
    // none. Reordering the enum would silently mislabel groups here.
    static const char* open[] = {"(", "{", "[", ""};
    static const char* close[] = {")", "}", "]", ""};
    for (const TokenTree& tree : stream) {
        if (const Group* g = tree.group()) {
            // An invisible group adds an empty text. That keeps `texts` and `spans` the same
            // length, so one index fits both.
            texts.push_back(open[static_cast<int>(g->delimiter)]);
            spans.push_back(g->open);
            flatten(g->stream, texts, spans);
            texts.push_back(close[static_cast<int>(g->delimiter)]);
            spans.push_back(g->close);
        } else if (const Ident* id = tree.ident()) {
            texts.push_back(id->text);
            spans.push_back(id->span);
        } else if (const Punct* p = tree.punct()) {
            texts.push_back(std::string(1, p->ch));
            spans.push_back(p->span);
        } else {
            // What is neither group, identifier nor punctuation is a literal, so the pointer is
            // used without a test.
            texts.push_back(tree.literal()->text);
            spans.push_back(tree.literal()->span);
        }
    }
}

// The 36 flattened tokens of one warning. The generated code declares a deprecated constant and
// then reads it; the read makes the Rust compiler print the note, at the span the tokens carry.
std::vector<std::string> expected_block(const std::string& note) {
    return {"#", "[", "warn", "(", "deprecated", ")", "]",
            "{",
            "#", "[", "deprecated", "(", "since", "=", "\"not actually deprecated\"", ",", "note", "=", note, ")", "]",
            "const", "QUORVEL_INSTRUMENT_WARNING", ":", "(", ")", "=", "(", ")", ";",
            "let", "_", "=", "QUORVEL_INSTRUMENT_WARNING", ";",
            "}"};
}

TEST(WarningsBlock, OneBlockPerWarningAtItsToken) {
    TokenStream input = lex_ok("foo bar");
    Result<ArgumentRecord> record = parse_whole<ArgumentRecord>(input, parse_argument_record);
    ASSERT_TRUE(record.ok());
    TokenStream block = warnings_block(record.value());
    ASSERT_EQ(block.size(), 1u);
    const Group* outer = block[0].group();
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->delimiter, Delimiter::Brace);
    EXPECT_TRUE(outer->open.is_call_site());

    const std::string note =
        "\"found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, `follows_from`, "
        "`level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`\"";
    std::vector<std::string> texts;
    std::vector<Span> spans;
    flatten(outer->stream, texts, spans);
    const std::vector<std::string> one = expected_block(note);
    const size_t per_block = one.size();
    std::vector<std::string> expected = one;
    // `foo` and `bar` each bring a full block, in input order and with the same note. Tokens 0 to
    // 35 must carry the span of `foo` and tokens 36 to 71 that of `bar`, delimiters included.
    expected.insert(expected.end(), one.begin(), one.end());
    EXPECT_EQ(texts, expected);
    ASSERT_EQ(spans.size(), 2 * per_block);
    for (size_t i = 0; i < spans.size(); ++i) {
        EXPECT_EQ(spans[i], i < per_block ? input[0].span() : input[1].span()) << "token " << i << " " << texts[i];
    }
    // Each block is the warning block of its warning; repeated calls agree.
    TokenStream first = warning_block(record.value().unrecognized_warnings[0]);
    EXPECT_EQ(first.size(), 3u);  // `#`, `[..]` and `{..}`
    TokenStream again = warnings_block(record.value());
    EXPECT_TRUE(equal_ignoring_spans(again, block));
    EXPECT_EQ(spans_of(again), spans_of(block));
}

TEST(WarningsBlock, GroupWarningStandsAtTheOpeningDelimiter) {
    TokenStream input = lex_ok("foo(1, 2)");
    Result<ArgumentRecord> record = parse_whole<ArgumentRecord>(input, parse_argument_record);
    ASSERT_TRUE(record.ok());
    // The identifier and the group make one warning each; the `1`, the comma and the `2` inside
    // add none.
    ASSERT_EQ(record.value().unrecognized_warnings.size(), 2u);
    TokenStream block = warning_block(record.value().unrecognized_warnings[1]);
    // The whole block takes the span of the opening parenthesis, not the one that covers the
    // group.
    for (Span span : spans_of(block)) EXPECT_EQ(span, input[1].group()->open);
}

}  // namespace
}  // namespace qv
