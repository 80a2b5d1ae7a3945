/*
 * Tests the options that `err` and `ret` take in parentheses: an optional level and an optional
 * render mode, in either order. The inputs go through the parser for the whole argument list, so
 * the tests also cover how the options sit among other arguments and what happens to tokens they
 * do not take. The last test covers the fallback to a default level and the cloning of options.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "attr/event_options.h"
#include "attr_test_support.h"

namespace qv {
namespace {

using test::fails_with;
using test::parse_args;
using test::tokens_are;

// Lies beyond the variant indices used here, which end at 5, so a missing level cannot be confused
// with a real one.
constexpr size_t kNoLevel = 99;

struct OptionsCase {
    const char* args;
    bool error_event;  // else the return event
    size_t level;      // index in VerbosityLevel, or kNoLevel
    RenderMode mode;
};

TEST(EventOptions, Parses) {
    // Numeric levels count from 1 but variant indices from 0, so `level = 2` expects index 1. A
    // path expects index 5 even when it reads `Level::WARN`, because it is kept as a path and not
    // resolved. In `ret(Display) ret` the later, bare `ret` replaces the whole of the earlier
    // options, so no mode remains.
    const OptionsCase cases[] = {
        {"err", true, kNoLevel, RenderMode::Unspecified},
        {"ret", false, kNoLevel, RenderMode::Unspecified},
        {"err()", true, kNoLevel, RenderMode::Unspecified},
        {"err(,)", true, kNoLevel, RenderMode::Unspecified},
        {"err(Debug)", true, kNoLevel, RenderMode::Debug},
        {"ret(Display)", false, kNoLevel, RenderMode::Display},
        {R"(err(level = "warn"))", true, 3, RenderMode::Unspecified},
        {"err(level = 2, Display)", true, 1, RenderMode::Display},
        {"err(Display, level = 2)", true, 1, RenderMode::Display},
        {R"(ret(level = "info",))", false, 2, RenderMode::Unspecified},
        {"err(, Debug)", true, kNoLevel, RenderMode::Debug},
        {"ret(level = Level::WARN)", false, 5, RenderMode::Unspecified},
        {"err, err(Debug)", true, kNoLevel, RenderMode::Debug},
        {"ret(Display) ret", false, kNoLevel, RenderMode::Unspecified},
        {"ret(Display), level = 1, skip(a)", false, kNoLevel, RenderMode::Display},
    };
    for (const OptionsCase& c : cases) {
        Result<ArgumentRecord> record = parse_args(c.args);
        ASSERT_TRUE(record.ok()) << c.args << ": " << record.error().message();
        const std::optional<EventOptions>& options = c.error_event ? record.value().error_event : record.value().return_event;
        const std::optional<EventOptions>& other = c.error_event ? record.value().return_event : record.value().error_event;
        ASSERT_TRUE(options.has_value()) << c.args;
        // Catches options stored under the wrong event, which a check of the expected one alone
        // would miss.
        EXPECT_FALSE(other.has_value()) << c.args;
        EXPECT_EQ(options->event_level ? options->event_level->index() : kNoLevel, c.level) << c.args;
        EXPECT_EQ(options->render_mode, c.mode) << c.args;
        EXPECT_TRUE(record.value().unrecognized_warnings.empty()) << c.args;
    }
}

// Only parentheses open the options. The bracket group stays in the argument list, where it
// becomes a single unrecognized token with its warning at column 4.
TEST(EventOptions, BracketGroupIsNotTakenAsOptions) {
    Result<ArgumentRecord> record = parse_args("err[Debug]");
    ASSERT_TRUE(record.ok());
    ASSERT_TRUE(record.value().error_event);
    EXPECT_FALSE(record.value().error_event->event_level);
    EXPECT_EQ(record.value().error_event->render_mode, RenderMode::Unspecified);
    ASSERT_EQ(record.value().unrecognized_warnings.size(), 1u);
    EXPECT_EQ(record.value().unrecognized_warnings[0].span().column, 4u);
}

TEST(EventOptions, Errors) {
    const std::string single_format = "expected only a single format argument";
    const std::string unknown_mode = "unknown event formatting mode, expected either `Debug` or `Display`";
    const std::string comma_or_paren = "expected `,` or `)`";
    struct Case {
        const char* args;
        std::string message;
        uint32_t column;
    };
    // Modes are matched exactly, so `debug` and `r#Debug` are both unknown. When input runs out
    // inside a group, the column is that of the closing parenthesis, 13 for `ret(Display,)`. At
    // most two items are read, so in `ret(Debug, level = 1, x)` the error falls on the second
    // comma, at column 21.
    const Case cases[] = {
        {"err(level = 1, level = 2)", "expected only a single `level` argument", 16},
        {"err(Debug, Display)", single_format, 12},
        {"err(Debug, Debug)", single_format, 12},
        {"err(Debug, 5)", single_format, 12},
        {"ret(Display,)", "unexpected end of input, " + single_format, 13},
        {"err(debug)", unknown_mode, 5},
        {"err(DISPLAY)", unknown_mode, 5},
        {"err(r#Debug)", unknown_mode, 5},
        {"err(level = 1, Fmt)", unknown_mode, 16},
        {"err(Debug Display)", comma_or_paren, 11},
        {"err(\"Debug\")", comma_or_paren, 5},
        {"err(self)", comma_or_paren, 5},
        {"err(level = 1 Debug)", comma_or_paren, 15},
        {"err(level)", "expected `=`", 10},
        {"ret(level = 3.0)", "expected one of: string literal, integer literal, identifier", 13},
        // A third item is left in the group for the whole-input parse.
        {"err(level = 1, Debug, Display)", "unexpected token, expected `)`", 21},
        {"ret(Debug, level = 1, x)", "unexpected token, expected `)`", 21},
    };
    for (const Case& c : cases) EXPECT_TRUE(fails_with(parse_args(c.args), c.message, c.column)) << c.args;
}

TEST(EventOptions, EffectiveLevel) {
    EventOptions none = default_event_options();
    EXPECT_FALSE(none.event_level);
    EXPECT_EQ(none.render_mode, RenderMode::Unspecified);
    // With no level set the caller's default comes back, and two different defaults show that it
    // is not a fixed value.
    EXPECT_TRUE(std::holds_alternative<Error>(effective_event_level(none, Error{})));
    EXPECT_TRUE(std::holds_alternative<Debug>(effective_event_level(none, Debug{})));

    EventOptions warn;
    warn.event_level = Warn{};
    EXPECT_TRUE(std::holds_alternative<Warn>(effective_event_level(warn, Error{})));

    Result<ArgumentRecord> record = parse_args("err(level = my::LEVEL)");
    ASSERT_TRUE(record.ok());
    EventOptions copy = clone_event_options(*record.value().error_event);
    // Runs the same checks on the parsed options and on their clone, so the clone must keep both
    // the path and its source position; `my` starts at column 13.
    for (const EventOptions* options : {&*record.value().error_event, &copy}) {
        TokenStream out;
        emit_verbosity_level(effective_event_level(*options, Trace{}), out);
        EXPECT_TRUE(tokens_are(out, "my::LEVEL"));
        EXPECT_EQ(out[0].span().column, 13u);
    }
}

}  // namespace
}  // namespace qv
