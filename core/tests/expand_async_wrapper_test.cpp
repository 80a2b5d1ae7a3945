// Recognising functions that hand back a future built by another macro, and
// instrumenting that future instead of the function.
#include <gtest/gtest.h>

#include "expand/async_wrapper.h"
#include "expand/function_record.h"
#include "flat_tokens.h"

namespace qv {
namespace {

using namespace expand_test;

// Flattens the optional match, its variant and the pinned flag into one value, so that a table row
// can name its expected outcome.
enum class Shape { None, Block, PinnedBlock, Inner };

struct DetectCase {
    const char* function;
    Shape shape;
    // Compared only when there is a match. An empty text on an Inner row says that the inner
    // function was recognised but no receiver type could be taken from it.
    const char* receiver_type = "";  // printed, for Inner; "" for none
};

// The order of the tests matters: the empty optional is handled before it is dereferenced, and the
// inner function before std::get, which throws if the variant holds another alternative.
Shape shape_of(const std::optional<AsyncWrapperMatch>& match) {
    if (!match) return Shape::None;
    if (std::holds_alternative<WrappedFuture::InnerFunction>(match->wrapped.kind)) return Shape::Inner;
    return std::get<WrappedFuture::AsyncBlock>(match->wrapped.kind).pinned ? Shape::PinnedBlock : Shape::Block;
}

// The rows pin down the limits. `MyBox::pin` counts as pinning, while `Pin::new`, `Box::pin_mut`
// and a parenthesised `(Box::pin)` do not. An inner function must be async, stand in the same body
// and be called by its bare name, before or after its definition; `run::<T>` is accepted,
// `self::run` is not. The receiver type comes from a parameter named `_self`, in any position,
// with one reference and its lifetime removed: `&'a Foo<T>` gives `Foo<T>`, but `&&Foo`, tuples,
// slices and `(Foo)` give none.
TEST(AsyncWrapperDetection, RecognisesBothShapesAndNothingElse) {
    const DetectCase cases[] = {
        {"async fn f() -> u32 { async { 1 }.await }", Shape::None},
        {"async fn f() { async move { 1 } }", Shape::None},
        {"fn f() {}", Shape::None},
        {"fn f() { let x = 1; fn g() {} }", Shape::None},
        {"fn f() -> impl Future { async { work().await } }", Shape::Block},
        {"fn f() -> F { #[allow(unused)] async move { 1 } }", Shape::Block},
        {"fn f() -> F { Box::pin(async move { 1 }) }", Shape::PinnedBlock},
        {"fn f() -> F { std::boxed::Box::pin(async move { 1 }) }", Shape::PinnedBlock},
        {"fn f() -> F { ::std::boxed::Box::pin(async { 1 }) }", Shape::PinnedBlock},
        {"fn f() -> F { Box::<F>::pin(async move { 1 }) }", Shape::PinnedBlock},
        {"fn f() -> F { MyBox::pin(async move { 1 }) }", Shape::PinnedBlock},
        {"fn f() -> F { Box::pin(async move { 1 }); let x = 1; fn g() {} }", Shape::PinnedBlock},
        {"fn f() -> F { Box::pin() }", Shape::None},
        {"fn f() -> F { Box::pin(fut) }", Shape::None},
        {"fn f(&self) -> F { Box::pin(self.run()) }", Shape::None},
        {"fn f() -> F { Pin::new(async move { 1 }) }", Shape::None},
        {"fn f() -> F { Box::pin_mut(async move { 1 }) }", Shape::None},
        {"fn f() -> F { spawn(async move { 1 }) }", Shape::None},
        {"fn f() -> F { (Box::pin)(async move { 1 }) }", Shape::None},
        {"fn f() -> F { fut.boxed() }", Shape::None},
        {"fn f(&self) -> F { async fn run(_self: &Foo, id: u32) {} Box::pin(run(self, id)) }", Shape::Inner, "Foo"},
        {"fn f(&self) -> F { Box::pin(run(self)) } ", Shape::None},
        {"fn f(&self) -> F { Box::pin(run(self)); async fn run(_self: &mut Foo) {} }", Shape::Inner, "Foo"},
        {"fn f(&self) -> F { fn run(_self: &Foo) {} Box::pin(run(self)) }", Shape::None},
        {"fn f(&self) -> F { async fn run(_self: &Foo) {} Box::pin(self::run(self)) }", Shape::None},
        {"fn f(&self) -> F { async fn run<T>(_self: &Foo) {} Box::pin(run::<T>(self)) }", Shape::Inner, "Foo"},
        {"fn f(self) -> F { async fn run(_self: Foo) {} Box::pin(run(self)) }", Shape::Inner, "Foo"},
        {"fn f(&self) -> F { async fn run<'a>(_self: &'a Foo<T>) {} Box::pin(run(self)) }", Shape::Inner, "Foo<T>"},
        {"fn f(&self) -> F { async fn run(mut _self: &Foo) {} Box::pin(run(self)) }", Shape::Inner, "Foo"},
        {"fn f(&self) -> F { async fn run(_self: &&Foo) {} Box::pin(run(self)) }", Shape::Inner},
        {"fn f(&self) -> F { async fn run(_self: (Foo, u8)) {} Box::pin(run(self)) }", Shape::Inner},
        {"fn f(&self) -> F { async fn run(_self: &[Foo]) {} Box::pin(run(self)) }", Shape::Inner},
        {"fn f(&self) -> F { async fn run(_self: (Foo)) {} Box::pin(run(self)) }", Shape::Inner},
        {"fn f(&self) -> F { async fn run(x: &Foo) {} Box::pin(run(self)) }", Shape::Inner},
        {"fn f(&self) -> F { async fn run(x: (u8), _self: &Bar) {} Box::pin(run(self)) }", Shape::Inner, "Bar"},
    };
    for (const DetectCase& c : cases) {
        ParsedFunctionItem function = parse_fn(c.function);
        std::optional<AsyncWrapperMatch> match = detect_async_wrapper(function);
        EXPECT_EQ(shape_of(match), c.shape) << c.function;
        if (!match) continue;
        // The match refers to the parsed function by address instead of holding a copy, so the
        // function has to outlive it.
        EXPECT_EQ(match->wrapper_function, &function);
        // Both sides are printed from tokens by to_source, so differences in spacing between the
        // row's text and the printer cannot cause a mismatch.
        std::string receiver = match->receiver_type ? to_source(to_tokens(*match->receiver_type)) : "";
        EXPECT_EQ(receiver, to_source(lex_ok(c.receiver_type))) << c.function;
    }
}

TEST(AsyncWrapperDetection, PointsAtTheStatementToReplace) {
    ParsedFunctionItem pinned = parse_fn("fn f() -> F { Box::pin(async { 1 }); let x = 1; }");
    // The call is found at index 0 although another statement follows it, so the wrapper call does
    // not have to be the last statement.
    EXPECT_EQ(detect_async_wrapper(pinned)->source_statement, &pinned.block.statements[0]);

    ParsedFunctionItem inner = parse_fn("fn f(&self) -> F { Box::pin(run(self)); async fn run(_self: &Foo) {} }");
    // For an inner function the statement to replace is its definition, here at index 1, and not
    // the `Box::pin(run(self))` call at index 0.
    EXPECT_EQ(detect_async_wrapper(inner)->source_statement, &inner.block.statements[1]);
}

// The instrumented future of `async move { self.load(id).await }` for
// `get(&self, id: u32)` with no arguments.
constexpr const char* kGetBody =
    "let __quorvel_attr_span = ::quorvel::span!(target: module_path!(), ::quorvel::Level::INFO, \"get\", "
    "self = ::quorvel::field::debug(&self), id = id,); "
    "let __quorvel_instrument_future = async move { self.load(id).await }; "
    "if !__quorvel_attr_span.is_disabled() { "
    "::quorvel::Instrument::instrument(__quorvel_instrument_future, __quorvel_attr_span).await "
    "} else { __quorvel_instrument_future.await }";

// Runs detection and rewriting together. `function` is a local that the match points into, so it
// must stay alive until rewrite_async_wrapper has returned its tokens. Text that is not a wrapper
// records a test failure and gives an empty stream, which lets the calling test go on to its own
// checks.
TokenStream rewrite(std::string_view args, std::string_view function_text) {
    ParsedFunctionItem function = parse_fn(function_text);
    std::optional<AsyncWrapperMatch> match = detect_async_wrapper(function);
    if (!match) {
        ADD_FAILURE() << "not a wrapper: " << function_text;
        return TokenStream();
    }
    // The name passed on is the wrapper's, which is how the span gets the outer name even when an
    // inner function is instrumented.
    return rewrite_async_wrapper(std::move(*match), parse_args(args), name_text(function.signature));
}

TEST(AsyncWrapperRewrite, PinnedAndBareBlocksBecomeInstrumentedFutures) {
    // The input says `async` without `move` and a plain `Box::pin`; the output has `async move`
    // for both the outer and the inner block, and the full `::std::boxed::Box::pin` path. The bare
    // block in the second case gets the same body without the pinning call.
    EXPECT_TRUE(tokens_are(rewrite("", "fn get(&self, id: u32) -> R { Box::pin(async { self.load(id).await }) }"),
                           std::string("fn get(&self, id: u32) -> R { ::std::boxed::Box::pin(async move { ") +
                               kGetBody + " }) }"));
    EXPECT_TRUE(tokens_are(rewrite("", "fn get(&self, id: u32) -> R { async move { self.load(id).await } }"),
                           std::string("fn get(&self, id: u32) -> R { async move { ") + kGetBody + " } }"));
}

TEST(AsyncWrapperRewrite, InnerFunctionIsInstrumentedUnderTheWrappersName) {
    TokenStream out = rewrite("",
                              "fn get(&self, id: u32) -> R { async fn run(_self: &Foo, id: u32) -> Item "
                              "{ _self.load(id).await } Box::pin(run(self, id)) }");
    const Group* body = find_group(out, Delimiter::Brace);
    // An ASSERT, not an EXPECT, because the lines below dereference the pointer.
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(starts_with_tokens(body->stream, "async fn run(_self: &Foo, id: u32) -> Item {}"));
    // The span is named "get" although the instrumented function is `run`, and the field is still
    // called `self` although its value is read from `_self`.
    EXPECT_TRUE(contains_tokens(body->stream, "\"get\", self = ::quorvel::field::debug(&_self), id = id,"));
    // The call statement comes out as written, after the inner function.
    EXPECT_TRUE(ends_with_tokens(body->stream, "{} Box::pin(run(self, id))"));
}

TEST(AsyncWrapperRewrite, KeepsTheSemicolonAndReplacesTheDetectedStatement) {
    // Two statements with identical tokens show that the replacement goes by the statement's
    // identity. A comparison by content would hit the first one as well.
    TokenStream out = rewrite("", "fn f() -> F { Box::pin(async { 1 }); Box::pin(async { 1 }); let _x = 2; }");
    const Group* body = find_group(out, Delimiter::Brace);
    ASSERT_NE(body, nullptr);
    // The first, equal statement stays as written; the detected one is
    // replaced and keeps its `;`.
    EXPECT_TRUE(starts_with_tokens(body->stream, "Box::pin(async { 1 }); ::std::boxed::Box::pin(async move {})"));
    EXPECT_TRUE(ends_with_tokens(body->stream, "({}); let _x = 2;"));
}

TEST(AsyncWrapperRewrite, InnerAttributesGoInsideTheNewBraces) {
    TokenStream out = rewrite("", "#[inline] pub fn f() -> F { #![allow(unused)] async move { 1 } }");
    // The attribute and `pub` in front of the function stay there, while `#![allow(unused)]` has
    // to come first inside the braces, since Rust accepts inner attributes only at the start of a
    // block.
    EXPECT_TRUE(starts_with_tokens(out, "#[inline] pub fn f() -> F { #![allow(unused)] async move {} }"));
}

// The unrecognised argument `foo` leaves a warning only where the inner function is instrumented.
// For an async block the same argument leaves no trace in the output.
TEST(AsyncWrapperRewrite, WarningsOnlyInTheInnerFunction) {
    TokenStream block = rewrite("foo", "fn f() -> F { Box::pin(async move { 1 }) }");
    EXPECT_EQ(to_source(block).find("QUORVEL_INSTRUMENT_WARNING"), std::string::npos);

    TokenStream inner = rewrite("foo", "fn f(&self) -> F { async fn run(_self: &Foo) {} Box::pin(run(self)) }");
    EXPECT_NE(to_source(inner).find("QUORVEL_INSTRUMENT_WARNING"), std::string::npos);
}

}  // namespace
}  // namespace qv
