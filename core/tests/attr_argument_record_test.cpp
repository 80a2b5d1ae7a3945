/*
 * Tests how a list of attribute arguments becomes an ArgumentRecord, and how such a record is
 * cloned. Most checks go through describe(), which flattens a record into one line so that a whole
 * result can be compared with a short expected text. That text leaves out most source positions,
 * so spans are compared separately. The error table pins both the message and the column. A final
 * test feeds generated lists to the parser and the clone, and checks rules that hold for whatever
 * parses.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "attr/argument_record.h"
#include "attr_test_support.h"
#include "syntax/tree.h"

namespace qv {
namespace {

using test::fails_with;
using test::lex_ok;
using test::parse_args;
using test::spans_of;

// Compared as a whole with each warning's message, so a change to the set of accepted arguments or
// to their order in the message has to be repeated here.
const std::string kUnrecognized =
    "expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, `skip`, `skip_all`, "
    "`fields`, `err`, `ret`, `,`";

// The words must stand in the order of the variant's alternatives, because index() selects them. A
// user path is handled first, as it has no entry in the table and its index would run past the
// end.
std::string level_text(const VerbosityLevel& level) {
    static const char* words[] = {"trace", "debug", "info", "warn", "error"};
    if (const auto* path = std::get_if<UserPath>(&level)) return to_source(to_tokens(path->path));
    return words[level.index()];
}

// A string literal keeps its quotes here, so `"work"` and `work` remain distinct in the expected
// texts.
std::string token_text(const StringOrIdentifier& value) {
    TokenStream out;
    emit_string_or_identifier(value, out);
    return to_source(out);
}

// With no level and no render mode only the keyword remains, so `err` and `err()` read the same.
// With both set the level comes first, as in `err(level=debug,Display)`, whatever the order in the
// source.
std::string options_text(const char* keyword, const EventOptions& options) {
    std::string text = keyword;
    std::vector<std::string> items;
    if (options.event_level) items.push_back("level=" + level_text(*options.event_level));
    if (options.render_mode == RenderMode::Debug) items.push_back("Debug");
    if (options.render_mode == RenderMode::Display) items.push_back("Display");
    if (items.empty()) return text;
    text += "(";
    for (size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
    return text + ")";
}

// A record in one line: the members that are set, in declaration order.
std::string describe(const ArgumentRecord& r) {
    // The order of the parts is fixed, so `parent = p, level = 1` is described as `level=trace
    // parent=p`.
    std::vector<std::string> parts;
    if (r.span_level) parts.push_back("level=" + level_text(*r.span_level));
    if (r.span_name) parts.push_back("name=" + token_text(*r.span_name));
    if (r.span_target) parts.push_back("target=" + token_text(*r.span_target));
    if (r.parent_expr) parts.push_back("parent=" + to_source(to_tokens(*r.parent_expr)));
    if (r.follows_from_expr) parts.push_back("follows_from=" + to_source(to_tokens(*r.follows_from_expr)));
    // An empty `skip()` leaves no names and so shows nothing, just as if it had not been given.
    if (!r.skipped_names.empty()) {
        std::string skip = "skip(";
        for (size_t i = 0; i < r.skipped_names.size(); ++i) skip += (i ? "," : "") + r.skipped_names[i].text;
        parts.push_back(skip + ")");
    }
    if (r.all_parameters_skipped) parts.push_back("skip_all");
    // Unlike an empty skip list, an empty `fields()` is kept as a present but empty list and is
    // shown.
    if (r.custom_fields) {
        TokenStream out;
        emit_custom_field_list(*r.custom_fields, out);
        parts.push_back("fields(" + to_source(out) + ")");
    }
    if (r.error_event) parts.push_back(options_text("err", *r.error_event));
    if (r.return_event) parts.push_back(options_text("ret", *r.return_event));
    if (!r.unrecognized_warnings.empty()) {
        std::string warnings = "warnings@";
        for (size_t i = 0; i < r.unrecognized_warnings.size(); ++i) {
            // Only the column is shown; the test that uses it checks the warning's message on its
            // own.
            warnings += (i ? "," : "") + std::to_string(r.unrecognized_warnings[i].span().column);
        }
        parts.push_back(warnings);
    }
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) text += (i ? " " : "") + parts[i];
    return text;
}

TEST(ArgumentRecord, Parses) {
    // Each pair is an input and its description. Commas between arguments are optional, and a
    // repeated `err` or `ret` replaces the earlier one. An unknown argument draws one warning per
    // token, and a group counts as one: `foo = 1` warns at columns 1, 5 and 7, `foo(1, 2)` at 1
    // and 4. Scanning then goes on, so in `foo = "bar"` the string is taken as the span name after
    // two warnings.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {R"("work")", R"(name="work")"},
        {"name = work", "name=work"},
        {"name = level", "name=level"},
        {R"(target = "t", parent = p)", R"(target="t" parent=p)"},
        {R"(target = "t", follows_from = c)", R"(target="t" follows_from=c)"},
        {"parent = p, level = 1", "level=trace parent=p"},
        {"parent = p level = 1", "level=trace parent=p"},
        {"skip(a, b,)", "skip(a,b)"},
        {"skip(b, a)", "skip(b,a)"},
        {"skip()", ""},
        {"skip(), skip(a)", "skip(a)"},
        {"skip(), skip_all", "skip_all"},
        {"skip(self, type)", "skip(self,type)"},
        {"skip(name)", "skip(name)"},
        {"skip(r#type, type)", "skip(r#type,type)"},
        {"skip_all", "skip_all"},
        {"fields()", "fields()"},
        {"err, err(Debug)", "err(Debug)"},
        {"ret(Display) ret", "ret"},
        {R"(, , name = "a",,)", R"(name="a")"},
        {R"(level = "warn" name = n target = t err ret)", "level=warn name=n target=t err ret"},
        {"foo = 1", "warnings@1,5,7"},
        {R"(foo = "bar")", R"(name="bar" warnings@1,5)"},
        {R"(Name = "x")", R"(name="x" warnings@1,6)"},
        {R"(Level = "info")", R"(name="info" warnings@1,7)"},
        {"r#level = 1", "warnings@1,9,11"},
        {"foo(1, 2)", "warnings@1,4"},
        {"foo, [a], {b} skip_all", "skip_all warnings@1,6,11"},
        {"err[Debug]", "err warnings@4"},
    };
    for (const auto& [args, expected] : cases) {
        Result<ArgumentRecord> record = parse_args(args);
        // The record can be read only after a successful parse, so a failure here ends the test
        // instead of moving on to the next case.
        ASSERT_TRUE(record.ok()) << args << ": " << record.error().message();
        EXPECT_EQ(describe(record.value()), expected) << args;
        for (const SyntaxError& warning : record.value().unrecognized_warnings) {
            EXPECT_EQ(warning.message(), kUnrecognized) << args;
            EXPECT_EQ(warning.messages().size(), 1u) << args;
        }
    }
}

TEST(ArgumentRecord, ValuesKeepTheirSpans) {
    // Lexed here rather than through parse_args() so that the tokens are at hand to compare with.
    // A parenthesized group is one token, which puts `p` at index 2, `c.d` at 6 to 8, the skip
    // list at 11 and `"t"` at 15.
    TokenStream input = lex_ok(R"(parent = p, follows_from = c.d, skip(x, y), target = "t")");
    Result<ArgumentRecord> record = parse_whole<ArgumentRecord>(input, parse_argument_record);
    ASSERT_TRUE(record.ok());
    const ArgumentRecord& r = record.value();
    EXPECT_EQ(spans_of(to_tokens(*r.parent_expr)), std::vector<Span>{input[2].span()});
    EXPECT_EQ(spans_of(to_tokens(*r.follows_from_expr)),
              (std::vector<Span>{input[6].span(), input[7].span(), input[8].span()}));
    // The group has its own stream in which the comma takes index 1, so the names are at 0 and 2.
    const TokenStream& skipped = input[11].group()->stream;
    ASSERT_EQ(r.skipped_names.size(), 2u);
    EXPECT_EQ(r.skipped_names[0].span, skipped[0].span());
    EXPECT_EQ(r.skipped_names[1].span, skipped[2].span());
    // Lookup goes by the name as written, so the raw form `r#x` does not match `x`.
    EXPECT_TRUE(r.skipped_names.contains("x"));
    EXPECT_FALSE(r.skipped_names.contains("r#x"));
    EXPECT_EQ(std::get<StringLiteral>(*r.span_target).token.span, input[15].span());
}

TEST(ArgumentRecord, Errors) {
    const std::string either = "expected either `skip` or `skip_all` argument";
    // Columns count from 1; a column of 0 is expected where the input runs out outside any group.
    struct Case {
        const char* args;
        std::string message;
        uint32_t column;
    };
    // The table also pins which fault wins. A repeated keyword is reported before what follows it
    // is parsed: `level = 1, level` complains of the repeat, not of the missing `=`. Within a skip
    // list the grammar comes first: `skip(a, a, 1)` fails at column 12 on the number, not at 9 on
    // the repeated name. `skip_all, skip()` conflicts even though the second list is empty.
    const Case cases[] = {
        // Repeated and conflicting arguments, at the later keyword.
        {R"(name = "a", "b")", "expected only a single `name` argument", 13},
        {R"("a" name = "b")", "expected only a single `name` argument", 5},
        {R"("a" "b")", "expected only a single `name` argument", 5},
        {R"(name = a, name = fn)", "expected only a single `name` argument", 11},
        {R"(target = "t", target = "u")", "expected only a single `target` argument", 15},
        {"parent = a, parent = b", "expected only a single `parent` argument", 13},
        {"follows_from = a, follows_from = b", "expected only a single `follows_from` argument", 19},
        {"level = 1, level = 9", "expected only a single `level` argument", 12},
        {"level = 1, level", "expected only a single `level` argument", 12},
        {R"(level = "info" level = "debug")", "expected only a single `level` argument", 16},
        {"skip(a), skip(b)", "expected only a single `skip` argument", 10},
        {"skip(a), skip(a, a)", "expected only a single `skip` argument", 10},
        {"skip(a), skip_all", either, 10},
        {"skip_all, skip(a)", either, 11},
        {"skip_all, skip()", either, 11},
        {"skip_all skip_all", "expected only a single `skip_all` argument", 10},
        {"fields(), fields(a)", "expected only a single `fields` argument", 11},
        // A warning collected before the error is dropped with the record.
        {"foo, level = 1, level = 2", "expected only a single `level` argument", 17},
        // The grammar of `skip(...)`.
        {"skip(a, a)", "tried to skip the same field twice", 9},
        {"skip(a, b, a)", "tried to skip the same field twice", 12},
        {"skip(r#a, r#a)", "tried to skip the same field twice", 11},
        {"skip(a, a, 1)", "expected ident", 12},
        {"skip(1)", "expected ident", 6},
        {"skip(a,,)", "expected ident", 8},
        {"skip(a b)", "expected `,`", 8},
        {"skip", "unexpected end of input, expected parentheses", 0},
        {"skip a", "expected parentheses", 6},
        {"skip[a]", "expected parentheses", 5},
        // Keywords that must be followed by their grammar.
        {"level", "expected `=`", 0},
        {"parent p", "expected `=`", 8},
        {"follows_from", "expected `=`", 0},
    };
    for (const Case& c : cases) EXPECT_TRUE(fails_with(parse_args(c.args), c.message, c.column)) << c.args;
    // For missing or malformed expressions only the failure is checked, not its message or column.
    for (const char* args : {"parent =", "parent = ,", "follows_from = +"}) EXPECT_FALSE(parse_args(args).ok()) << args;
}

// Overwrites the text of each identifier the walk reaches, in place and without touching its span,
// so a node shared between two trees would show the change in both.
struct RenameIdents : VisitorMut {
    void visit_ident(Ident& ident) override { ident.text = "renamed"; }
};

TEST(ArgumentRecord, CopyEqualsItsSourceAndIsIndependent) {
    // Sets every member that describe() prints except skip_all, which cannot be combined with a
    // non-empty skip list. The trailing `foo` and `(1)` supply two warnings.
    const char* args =
        R"(name = "n", target = t, parent = p, follows_from = c, level = my::LEVEL, skip(b, a), )"
        R"(fields(x = ?y), err(level = 2), ret(Display), foo, (1))";
    Result<ArgumentRecord> parsed = parse_args(args);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message();
    const ArgumentRecord& source = parsed.value();
    ArgumentRecord copy = clone_argument_record(source);
    // Taken before the copy is changed, so that it can show later whether the source was affected.
    const std::string before = describe(source);
    EXPECT_EQ(describe(copy), before);

    // Equal descriptions do not prove equal positions, so the spans are gathered as well. The
    // optionals are dereferenced without a check, which works only because the input above sets
    // each of them, including the level inside `err`.
    auto spans = [](const ArgumentRecord& r) {
        TokenStream all;
        emit_verbosity_level(*r.span_level, all);
        emit_string_or_identifier(*r.span_name, all);
        emit_string_or_identifier(*r.span_target, all);
        print(*r.parent_expr, all);
        print(*r.follows_from_expr, all);
        for (const Ident& name : r.skipped_names) all.push(name);
        emit_custom_field_list(*r.custom_fields, all);
        emit_verbosity_level(*r.error_event->event_level, all);
        std::vector<Span> out = spans_of(all);
        for (const SyntaxError& w : r.unrecognized_warnings) out.push_back(w.span());
        return out;
    };
    EXPECT_EQ(spans(copy), spans(source));

    // The edits reach into expression trees, a path, the name set, the event options and the
    // warnings; if the copy shared any of these with the source, the source's description would
    // change too.
    RenameIdents rename;
    rename.visit_expression(*copy.parent_expr);
    rename.visit_expression(*copy.custom_fields->items[0].value_expr);
    std::get<UserPath>(*copy.span_level).path.segments.items[0].ident.text = "other";
    copy.skipped_names.insert(Ident{"z", Span{}});
    copy.error_event->render_mode = RenderMode::Debug;
    copy.unrecognized_warnings.pop_back();
    EXPECT_EQ(describe(source), before);
    // Guards the check before it: edits that left no trace in the copy would prove nothing about
    // independence.
    EXPECT_NE(describe(copy), before);
}

// Argument lists put together from the language's own pieces, so that most
// of them come close to valid ones: every one either parses into a record
// that keeps the invariants, or fails with a message; nothing crashes.
TEST(ArgumentRecord, RandomArgumentListsParseOrFailCleanly) {
    const char* pieces[] = {"name", "target", "parent", "follows_from", "level", "skip", "skip_all", "fields",
                            "err", "ret", "Debug", "Display", "self", "a", "b", "=", ",", ".", "?", "%", "::",
                            "\"x\"", "r\"info\"", "3", "-1", "0x5", "(", ")", "{", "}", "[", "]"};
    // A fixed seed makes each run produce the same lists, so a failure can be repeated. It must
    // not be zero, since the shifts and exclusive-ors below would then yield zero forever.
    uint64_t state = 0x9e3779b97f4a7c15u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        std::vector<char> open;
        // Between 0 and 11 pieces are drawn, so the empty list occurs as well.
        size_t length = next() % 12;
        for (size_t i = 0; i < length; ++i) {
            std::string piece = pieces[next() % std::size(pieces)];
            // Keep the delimiters balanced so that the text lexes.
            if (piece == ")" || piece == "}" || piece == "]") {
                // A closer with nothing open is dropped; otherwise it is replaced by the one that
                // fits the innermost group. Drawing `(`, `[`, `)` gives `( [ ]`, and the loop
                // after this one adds the last `)`.
                if (open.empty()) continue;
                piece = std::string(1, open.back());
                open.pop_back();
            } else if (piece == "(" || piece == "{" || piece == "[") {
                open.push_back(piece == "(" ? ')' : piece == "{" ? '}' : ']');
            }
            // The space keeps neighbouring pieces from merging into one token, such as `a` and `b`
            // into `ab`.
            text += piece + " ";
        }
        while (!open.empty()) {
            text += open.back();
            open.pop_back();
        }
        Result<ArgumentRecord> record = parse_args(text);
        if (!record.ok()) {
            EXPECT_FALSE(record.error().message().empty()) << text;
            continue;
        }
        ++parsed;
        const ArgumentRecord& r = record.value();
        // The two ways of skipping exclude each other, so a record may never hold both.
        EXPECT_FALSE(r.all_parameters_skipped && !r.skipped_names.empty()) << text;
        ArgumentRecord copy = clone_argument_record(r);
        EXPECT_EQ(describe(copy), describe(r)) << text;
    }
    // Keeps the test from passing on errors alone: more than 300 of the 3000 lists must parse and
    // so reach the checks on the record.
    EXPECT_GT(parsed, 300);
}

}  // namespace
}  // namespace qv
