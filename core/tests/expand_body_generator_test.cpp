/*
 * Checks, token by token, the function bodies that emit_instrumented_body generates for
 * synchronous and asynchronous functions. body_for produces the real output, while small string
 * builders assemble the expected text: the span text goes into the prologue or the async frame,
 * and event texts go into the shapes around the body. Most tests then vary one thing at a time,
 * such as formatter, level, target, causes, span name or a bad skip. Token comparison says nothing
 * about positions, so columns are checked separately, with 0 for the call site. The last test
 * compares the token-stream and parsed-block overloads with each other.
 */
#include <gtest/gtest.h>

#include <string>

#include "expand/body_generator.h"
#include "expand_test_support.h"

namespace qv::expand_test {
namespace {

constexpr const char* kInfo = "::quorvel::Level::INFO";
constexpr const char* kError = "::quorvel::Level::ERROR";
// Generated into synchronous bodies that report a result. The body becomes a closure called
// through this helper, so a `return` or `?` inside it leaves only the closure and the code after
// it can still record the value.
constexpr const char* kCallOnce = "fn __quorvel_call_once<F: FnOnce() -> R, R>(f: F) -> R { f() }";

// The function text supplies nothing but the parameter list; the body comes from its own argument,
// so tests can place it at a chosen column. The span's default name is fixed to "f", which the
// builders below rely on.
TokenStream body_for(std::string_view args, bool is_async, std::string_view function = "fn f() {}",
                     std::string_view body = "{ body }") {
    ParsedFunctionItem item = parse_fn(function);
    return emit_instrumented_body(lex_ok(body), item.signature.inputs, is_async, parse_args(args), "f", nullptr);
}

std::string span_text(const std::string& level = kInfo) {
    // The comma after the name is part of the generated form even when no fields follow, so it has
    // to be in the expected text.
    return "::quorvel::span!(target: module_path!(), " + level + ", \"f\",)";
}

// Expected opening of a synchronous body. Both variables are declared before the `if`, because a
// guard declared inside it would be dropped at its closing brace and the span would be left before
// the body runs. `level` fills both enabled checks, whereas the span brings its own, so a caller
// that changes the level must pass a matching span. `follows` lands between creating the span and
// entering it.
std::string prologue(const std::string& level = kInfo, const std::string& span = span_text(),
                     const std::string& follows = "") {
    return "let __quorvel_attr_span; let __quorvel_attr_guard; if ::quorvel::level_enabled!(" + level +
           ") || ::quorvel::if_log_enabled!(" + level + ", { true } else { false }) { __quorvel_attr_span = " +
           span + "; " + follows + " __quorvel_attr_guard = __quorvel_attr_span.enter(); }";
}

std::string event(const std::string& level, const std::string& field, const std::string& target = "module_path!()") {
    return "::quorvel::event!(target: " + target + ", " + level + ", " + field + ")";
}

// With `ret` alone the value is bound to `x`, recorded and then returned, whatever its type; a
// Result is therefore recorded whole, errors included.
std::string sync_ret(const std::string& ret_event, const std::string& pro = prologue()) {
    return pro + kCallOnce +
           "#[allow(clippy::redundant_closure_call)] let x = __quorvel_call_once(move || { body }); " + ret_event +
           "; x";
}

// Only the Err arm has an event. Ok passes its value through untouched, and both arms rebuild the
// Result so that the caller sees the same outcome.
std::string sync_err(const std::string& err_event, const std::string& pro = prologue()) {
    return pro + kCallOnce +
           "#[allow(clippy::redundant_closure_call)] match __quorvel_call_once(move || { body }) {"
           "  #[allow(clippy::unit_arg)] Ok(x) => Ok(x),"
           "  Err(e) => { " + err_event + "; Err(e) } }";
}

// With both events each arm has its own, so a call records one of them and never both. The return
// event sees the value inside Ok here, not the whole Result as it does in sync_ret.
std::string sync_both(const std::string& ret_event, const std::string& err_event,
                      const std::string& pro = prologue()) {
    return pro + kCallOnce +
           "#[allow(clippy::redundant_closure_call)] match __quorvel_call_once(move || { body }) {"
           "  #[allow(clippy::unit_arg)] Ok(x) => { " + ret_event + "; Ok(x) },"
           "  Err(e) => { " + err_event + "; Err(e) } }";
}

// Expected asynchronous frame. There is no guard, since one held over an await would keep the span
// entered while the task is suspended; the span is attached to the future instead. The future is
// built before the check, and either branch awaits that same future. `follows` appears only in the
// branch where the span is enabled.
std::string async_body(const std::string& future, const std::string& span = span_text(),
                       const std::string& follows = "") {
    return "let __quorvel_attr_span = " + span + "; let __quorvel_instrument_future = " + future +
           "; if !__quorvel_attr_span.is_disabled() { " + follows +
           " ::quorvel::Instrument::instrument(__quorvel_instrument_future, __quorvel_attr_span).await }"
           " else { __quorvel_instrument_future.await }";
}

TEST(BodyGenerator, NoArguments) {
    // The two basic forms are written out without the builders, so a slip in prologue or
    // async_body cannot go unnoticed. With no events the synchronous body also stays a plain
    // block, with neither the helper function nor a closure around it.
    EXPECT_TRUE(tokens_are(body_for("", false),
                           R"(#[allow(clippy::suspicious_else_formatting)] {
                                  let __quorvel_attr_span;
                                  let __quorvel_attr_guard;
                                  if ::quorvel::level_enabled!(::quorvel::Level::INFO)
                                     || ::quorvel::if_log_enabled!(::quorvel::Level::INFO, { true } else { false }) {
                                      __quorvel_attr_span = ::quorvel::span!(target: module_path!(), ::quorvel::Level::INFO, "f",);
                                      __quorvel_attr_guard = __quorvel_attr_span.enter();
                                  }
                                  #[warn(clippy::suspicious_else_formatting)] { body }
                              })"));
    EXPECT_TRUE(tokens_are(body_for("", true),
                           R"(let __quorvel_attr_span = ::quorvel::span!(target: module_path!(), ::quorvel::Level::INFO, "f",);
                              let __quorvel_instrument_future = async move { body };
                              if !__quorvel_attr_span.is_disabled() {
                                  ::quorvel::Instrument::instrument(__quorvel_instrument_future, __quorvel_attr_span).await
                              } else {
                                  __quorvel_instrument_future.await
                              })"));
}

TEST(BodyGenerator, EventShapesSynchronous) {
    std::string err = event(kError, "error = %e");
    std::string ret = event(kInfo, "return = ?x");
    EXPECT_TRUE(tokens_are(body_for("ret", false), sync_ret(ret)));
    EXPECT_TRUE(tokens_are(body_for("err", false), sync_err(err)));
    EXPECT_TRUE(tokens_are(body_for("err, ret", false), sync_both(ret, err)));
    // Neither the order of `err` and `ret` nor the comma between them changes the output.
    EXPECT_TRUE(tokens_are(body_for("ret err", false), sync_both(ret, err)));
}

TEST(BodyGenerator, EventShapesAsynchronous) {
    std::string err = event(kError, "error = %e");
    std::string ret = event(kInfo, "return = ?x");
    EXPECT_TRUE(tokens_are(body_for("ret", true),
                           async_body("async move { let x = async move { body }.await; " + ret + "; x }")));
    EXPECT_TRUE(tokens_are(body_for("err", true),
                           async_body("async move { match async move { body }.await {"
                                      "  #[allow(clippy::unit_arg)] Ok(x) => Ok(x),"
                                      "  Err(e) => { " + err + "; Err(e) } } }")));
    // With both events the awaited result is first bound to `__match_scrutinee`, whereas `err`
    // alone matches directly on the await.
    EXPECT_TRUE(tokens_are(body_for("err, ret", true),
                           async_body("async move { let __match_scrutinee = async move { body }.await;"
                                      "  match __match_scrutinee {"
                                      "    #[allow(clippy::unit_arg)] Ok(x) => { " + ret + "; Ok(x) },"
                                      "    Err(e) => { " + err + "; Err(e) } } }")));
}

TEST(BodyGenerator, EventFormattingAndLevels) {
    struct EventCase {
        const char* args;
        std::string expected;
    };
    const std::string debug = "::quorvel::Level::DEBUG";
    const std::string warn = "::quorvel::Level::WARN";
    // A level inside `err(...)` or `ret(...)` changes only that event: `ret(level = 4)` gives a
    // WARN event under an INFO span. A path such as `lvl::X` is carried over as written, to the
    // checks, the span and the return event. `target` reaches the span and both events.
    const EventCase cases[] = {
        {"err(Display)", sync_err(event(kError, "error = %e"))},
        {"err(Debug)", sync_err(event(kError, "error = ?e"))},
        {"ret(Debug)", sync_ret(event(kInfo, "return = ?x"))},
        {"ret(Display)", sync_ret(event(kInfo, "return = %x"))},
        // An error event has its own default level; a return event takes the span's.
        {"err, level = \"debug\"", sync_err(event(kError, "error = %e"), prologue(debug, span_text(debug)))},
        {"err(level = \"info\")", sync_err(event(kInfo, "error = %e"))},
        {"ret, level = \"debug\"", sync_ret(event(debug, "return = ?x"), prologue(debug, span_text(debug)))},
        {"ret(level = 4)", sync_ret(event(warn, "return = ?x"))},
        {"level = lvl::X, ret", sync_ret(event("lvl::X", "return = ?x"), prologue("lvl::X", span_text("lvl::X")))},
        {"target = \"t\", err, ret",
         sync_both(event(kInfo, "return = ?x", "\"t\""), event(kError, "error = %e", "\"t\""),
                   prologue(kInfo, "::quorvel::span!(target: \"t\", ::quorvel::Level::INFO, \"f\",)"))},
    };
    for (const EventCase& c : cases) EXPECT_TRUE(tokens_are(body_for(c.args, false), c.expected)) << c.args;
}

// The loop must run where the span exists and before it is entered or handed to the future. For
// the synchronous form that is inside the enabled check, for the asynchronous one in the branch
// that instruments.
TEST(BodyGenerator, FollowsFromPlacement) {
    const std::string follows = "for cause in causes { __quorvel_attr_span.follows_from(cause); }";
    EXPECT_TRUE(tokens_are(body_for("follows_from = causes, ret", false),
                           sync_ret(event(kInfo, "return = ?x"), prologue(kInfo, span_text(), follows))));
    EXPECT_TRUE(tokens_are(body_for("follows_from = causes", true),
                           async_body("async move { body }", span_text(), follows)));
}

TEST(BodyGenerator, SpanNames) {
    struct NameCase {
        const char* args;
        const char* name;
        uint32_t column;
    };
    // In `name = "n"` the value starts at column 8, and a bare `"n"` starts at column 1. The
    // default name comes from no argument, so it has the call site's column 0.
    const NameCase cases[] = {
        {"name = \"n\"", "\"n\"", 8}, {"\"n\"", "\"n\"", 1}, {"name = n", "n", 8}, {"", "\"f\"", 0}};
    for (const NameCase& c : cases) {
        // The asynchronous form is used because its first parenthesised group belongs to the span
        // macro; the synchronous form has others before it.
        TokenStream body = body_for(c.args, true);
        std::string span = std::string("::quorvel::span!(target: module_path!(), ::quorvel::Level::INFO, ") + c.name + ",)";
        EXPECT_TRUE(tokens_are(body, async_body("async move { body }", span))) << c.args;
        const Group* span_args = find_group(body, Delimiter::Parenthesis);  // of `::quorvel::span!`
        ASSERT_NE(span_args, nullptr);
        const TokenStream& inside = span_args->stream;
        // The last token inside is the trailing comma, so the name is the one before it.
        const TokenTree& name = inside[inside.size() - 2];
        EXPECT_TRUE(at(name.span(), c.column)) << c.args;
    }
}

// `fn f()` has no parameter `z`. The error replaces just the span expression and everything around
// it is generated as usual, so the compiler reports this message without a string of follow-up
// errors about missing variables.
TEST(BodyGenerator, SkipErrorTakesThePlaceOfTheSpan) {
    std::string error = R"(compile_error!("attempting to skip non-existent parameter"))";
    EXPECT_TRUE(tokens_are(body_for("skip(z), err", false), sync_err(event(kError, "error = %e"),
                                                                        prologue(kInfo, error))));
    EXPECT_TRUE(tokens_are(body_for("skip(z)", true), async_body("async move { body }", error)));
}

// Three columns tell the origins apart: 0 for the call site, 3 for the opening brace of the body
// and 5 for `body` itself, which keeps its own position. Errors about the user's code thus point
// at that code, while those about the span point at the attribute.
TEST(BodyGenerator, SpansOfTheGeneratedTokens) {
    // The body group stands at column 3 of its own text.
    TokenStream sync = body_for("err, ret", false, "fn f() {}", "  { body }");
    EXPECT_TRUE(at(ident_span(sync, "__quorvel_attr_guard"), 0));           // SPAN_PART
    EXPECT_TRUE(at(ident_span(sync, "move"), 3));                           // the shape
    EXPECT_TRUE(at(ident_span(sync, "match"), 3));
    // Occurrences count from 0, so 1 skips the helper's definition and picks the call.
    EXPECT_TRUE(at(ident_span(sync, "__quorvel_call_once", 1), 3));
    EXPECT_TRUE(at(ident_span(sync, "Ok", 0), 3));
    EXPECT_TRUE(at(ident_span(sync, "event"), 0));                          // the events
    EXPECT_TRUE(at(ident_span(sync, "body"), 5));                           // BLOCK itself
    EXPECT_TRUE(at(punct_span(sync, '#'), 3));
    EXPECT_TRUE(at(ident_span(sync, "redundant_closure_call"), 3));

    TokenStream plain = body_for("", false, "fn f() {}", "  { body }");
    EXPECT_TRUE(at(plain[0].span(), 3));                                    // `#` of the allow
    // The second occurrence is the one in the `warn` attribute directly before the body; the first
    // belongs to the `allow` at the very start.
    EXPECT_TRUE(at(ident_span(plain, "suspicious_else_formatting", 1), 3));
    EXPECT_TRUE(at(ident_span(plain, "__quorvel_attr_span"), 0));

    TokenStream future = body_for("err, ret", true, "fn f() {}", "  { body }");
    EXPECT_TRUE(at(ident_span(future, "__quorvel_instrument_future"), 0));  // BODY
    EXPECT_TRUE(at(ident_span(future, "async"), 3));                        // FUTURE
    EXPECT_TRUE(at(ident_span(future, "__match_scrutinee"), 3));
    EXPECT_TRUE(at(ident_span(future, "await"), 3));
    EXPECT_TRUE(at(ident_span(future, "instrument"), 0));
}

TEST(BodyGenerator, BothBodyFormsGiveTheSameTokens) {
    const char* function = "fn f(a: u32, b: Foo) {}";
    const char* body_text = "{ let c = a + 1; c }";
    // The function has real parameters because one of the argument sets below skips `b` and reads
    // `a` in a field; with `fn f() {}` the skip would produce an error instead of a span.
    ParsedFunctionItem item = parse_fn(function);
    Result<ParsedBlock> block = parse_whole<ParsedBlock>(lex_ok(body_text), parse_block);
    ASSERT_TRUE(block.ok()) << block.error().message();
    for (const char* args : {"", "err, ret", "ret", "err", "skip(b), fields(c = a)"}) {
        for (bool is_async : {false, true}) {
            // The parsed block is printed back to tokens for the first overload, so both start
            // from the same block and a difference can only come from the generator.
            TokenStream from_tokens = emit_instrumented_body(to_tokens(block.value()), item.signature.inputs,
                                                             is_async, parse_args(args), "f", nullptr);
            TokenStream from_block =
                emit_instrumented_body(block.value(), item.signature.inputs, is_async, parse_args(args), "f", nullptr);
            EXPECT_TRUE(equal_ignoring_spans(from_tokens, from_block)) << args << (is_async ? " async" : "");
        }
    }
    // BLOCK_SPAN is the block's brace group as written in both cases here;
    // the function generator hands in a group of its own at the call site.
    TokenStream from_block =
        emit_instrumented_body(block.value(), item.signature.inputs, true, parse_args("ret"), "f", nullptr);
    // The brace is the first character of body_text, so a token that takes the block's span has
    // column 1.
    EXPECT_TRUE(at(ident_span(from_block, "async"), 1));
}

}  // namespace
}  // namespace qv::expand_test
