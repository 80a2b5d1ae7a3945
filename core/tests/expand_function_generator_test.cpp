/*
 * Checks the tokens emitted for an instrumented function, and the source positions they carry. A
 * function's text becomes a RawBodyFunction by one of two routes, the full parser or the lenient
 * one that leaves the body unparsed; a view of it then goes, with the parsed arguments, to
 * emit_instrumented_function. Expected output is assembled from plain_item and fake_return, or
 * written out for the async and event forms. In position checks, columns count from 1 and column 0
 * stands for the call site.
 */
#include <gtest/gtest.h>

#include <string>

#include "expand/function_generator.h"
#include "expand/function_record.h"
#include "expand/impl_trait_replacer.h"
#include "expand_test_support.h"

namespace qv::expand_test {
namespace {

// The body must get through the full parser here. The record is held in a local because as_view
// refers to it instead of copying it.
TokenStream instrument_parsed(std::string_view function, std::string_view args = "") {
    RawBodyFunction record = raw_body_from_parsed(parse_fn(function));
    std::string name = name_text(record.signature);
    return emit_instrumented_function(as_view(record), parse_args(args), name, nullptr);
}

// For bodies the full parser would refuse. A failed parse is reported with ADD_FAILURE and gives
// an empty stream, because gtest's ASSERT macros work only in functions returning void.
TokenStream instrument_lenient(std::string_view function, std::string_view args = "") {
    Result<RawBodyFunction> record = parse_whole<RawBodyFunction>(lex_ok(function), parse_raw_body_function);
    if (!record.ok()) {
        ADD_FAILURE() << record.error().message();
        return TokenStream();
    }
    std::string name = name_text(record.value().signature);
    return emit_instrumented_function(as_view(record.value()), parse_args(args), name, nullptr);
}

// The `if false` branch does not run, but it tells the compiler the return type: `loop {}` has
// type `!`, which coerces to rtype. Callers pass the type after replacement, so `impl Display`
// arrives as `_`.
std::string fake_return(const std::string& rtype) {
    return "#[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop,"
           " clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return,"
           " clippy::unreachable)]"
           " if false { let __quorvel_attr_fake_return: " + rtype + " = loop {}; return __quorvel_attr_fake_return; }";
}

// The instrumented item of a function without arguments and events.
std::string plain_item(const std::string& head, const std::string& rtype, const std::string& body,
                       const std::string& name = "f", const std::string& before_body = "{}") {
    // Span and guard are declared before the `if` and assigned inside it, so they live until the
    // end of the block holding the user's body. Rust drops locals in reverse order, so the guard
    // goes before the span it came from. before_body is the group for warning blocks, `{}` when
    // there are none.
    return head + " { " + before_body +
           " #[allow(clippy::suspicious_else_formatting)] {"
           "   let __quorvel_attr_span; let __quorvel_attr_guard;"
           "   if ::quorvel::level_enabled!(::quorvel::Level::INFO)"
           "      || ::quorvel::if_log_enabled!(::quorvel::Level::INFO, { true } else { false }) {"
           "     __quorvel_attr_span = ::quorvel::span!(target: module_path!(), ::quorvel::Level::INFO, \"" + name +
           "\",); __quorvel_attr_guard = __quorvel_attr_span.enter(); }"
           "   #[warn(clippy::suspicious_else_formatting)] { " + fake_return(rtype) + " { " + body + " } } } }";
}

TEST(FunctionGenerator, PlainFunction) {
    TokenStream out = instrument_parsed("fn f(a: u32) -> u32 { a + 1 }");
    std::string head = "fn f(a: u32) -> u32";
    // plain_item puts no field after the span name, so the argument's field is spliced in. The
    // text searched for, `"f",)`, is five characters long, hence the 5.
    std::string expected = plain_item(head, "u32", "a + 1");
    // `a = a` is recorded too.
    expected.replace(expected.find("\"f\",)"), 5, "\"f\", a = a,)");
    EXPECT_TRUE(tokens_are(out, expected));

    // The fake return sits at the declared type; its RTYPE copies it.
    EXPECT_TRUE(at(ident_span(out, "if", 1), 17));
    EXPECT_TRUE(at(ident_span(out, "__quorvel_attr_fake_return", 1), 17));
    EXPECT_TRUE(at(ident_span(out, "loop"), 17));
    // Occurrences count from 0: the argument's type, the declared return type, then the copy in
    // the fake return.
    EXPECT_TRUE(at(ident_span(out, "u32", 2), 17));
    EXPECT_TRUE(at(ident_span(out, "needless_return"), 17));
    // The signature keeps its own tokens and groups.
    EXPECT_TRUE(at(ident_span(out, "fn"), 1));
    EXPECT_TRUE(at(out[2].span(), 5));
    EXPECT_TRUE(at(out[2].group()->open, 5));
    EXPECT_TRUE(at(out[out.size() - 1].group()->open, 21));
    EXPECT_TRUE(at(out[out.size() - 1].group()->close, 29));
    // The body's tokens keep theirs, and so does the group around them,
    // which is the body's own again (so that the compiler keeps the
    // invisible groups of macro fragments inside it).
    EXPECT_TRUE(at(ident_span(out, "a", 3), 23));
    const TokenStream* user_body = containing_stream(out, [](const TokenTree& t) {
        return t.punct() && t.punct()->ch == '+';
    });
    ASSERT_NE(user_body, nullptr);
    const Group* body_group = find_group(out, Delimiter::Brace, 0);
    // Several brace groups are nested in the output, so the body's is found by identity: its
    // stream must begin where user_body begins, not merely hold equal tokens. The loop also ends
    // when find_group returns null, which the assertion below catches.
    for (int n = 0; body_group; body_group = find_group(out, Delimiter::Brace, ++n)) {
        if (!body_group->stream.empty() && body_group->stream.begin() == user_body->begin()) break;
    }
    ASSERT_NE(body_group, nullptr);
    EXPECT_TRUE(at(body_group->open, 21));
    EXPECT_TRUE(at(body_group->close, 29));
}

// Without `->` there is no declared type to point at, so the fake return uses `()` and takes the
// span of the function's name, column 4.
TEST(FunctionGenerator, UnitReturnAndNameSpan) {
    TokenStream out = instrument_parsed("fn g() { s(); }");
    EXPECT_TRUE(tokens_are(out, plain_item("fn g()", "()", "s();", "g")));
    EXPECT_TRUE(at(ident_span(out, "if", 1), 4));
    EXPECT_TRUE(at(ident_span(out, "unknown_lints"), 4));
    // `let __quorvel_attr_fake_return: () = ...`: the `()` at the call site.
    const TokenStream* fake = containing_stream(out, [](const TokenTree& t) {
        return t.ident() && t.ident()->text == "__quorvel_attr_fake_return";
    });
    ASSERT_NE(fake, nullptr);
    // The stream starts with `let`, the name, `:` and `()`, so index 3 is the type and index 2 the
    // colon.
    ASSERT_TRUE(tokens_are(TokenStream({(*fake)[3]}), "()"));
    EXPECT_TRUE(at((*fake)[3].span(), 0));
    EXPECT_TRUE(at((*fake)[2].span(), 4));
}

// Stable Rust does not accept `impl Trait` as the type of a `let`, so each one becomes `_`. The
// rest is kept: `Result<impl Display, Error>` still gives the compiler `Error`.
TEST(FunctionGenerator, FakeReturnType) {
    struct ReturnCase {
        const char* function;
        const char* rtype;
        uint32_t type_column;  // FAKE_SPAN: the declared type's first token
    };
    const ReturnCase cases[] = {
        {"fn f() -> impl Display { x }", "_", 11},
        {"fn f() -> Vec<impl Display> { x }", "Vec<_>", 11},
        {"fn f() -> Result<impl Display, Error> { x }", "Result<_, Error>", 11},
        {"fn f<'a>() -> (impl Debug, &'a impl Display) { x }", "(_, &'a _)", 15},
        {"fn f() -> ! { loop {} }", "_", 11},
        {"fn f() -> Option<(u8, [u8; 3])> { x }", "Option<(u8, [u8; 3])>", 11},
    };
    for (const ReturnCase& c : cases) {
        TokenStream out = instrument_parsed(c.function);
        std::string head = c.function;
        // Splits at the first ` {`, which works because none of these signatures contains one. For
        // `fn f() -> ! { loop {} }` the head is 11 characters, the body starts at 14, and dropping
        // the last two leaves `loop {}`.
        head = head.substr(0, head.find(" {"));
        std::string body = std::string(c.function).substr(head.size() + 3);
        body = body.substr(0, body.size() - 2);
        EXPECT_TRUE(tokens_are(out, plain_item(head, c.rtype, body))) << c.function;
        EXPECT_TRUE(at(ident_span(out, "if", 1), c.type_column)) << c.function;
        EXPECT_TRUE(at(ident_span(out, "__quorvel_attr_fake_return"), c.type_column)) << c.function;
    }

    // `_` takes the span of what it replaces.
    TokenStream impl_out = instrument_parsed("fn f() -> Vec<impl Display> { x }");
    EXPECT_TRUE(at(ident_span(impl_out, "_"), 15));
    TokenStream never_out = instrument_parsed("fn f() -> ! { loop {} }");
    EXPECT_TRUE(at(ident_span(never_out, "_"), 11));
    // The re-emitted signature keeps what was declared.
    EXPECT_TRUE(at(ident_span(impl_out, "impl"), 15));
}

// Replacement reaches into references, generic arguments, tuples, pointers, arrays and function
// types, but an outer `impl` is taken whole: `impl Iterator<Item = impl Debug>` becomes a single
// `_`, inner `impl` included.
TEST(FunctionGenerator, ReplaceImplTraits) {
    struct TypeCase {
        const char* type;
        const char* replaced;
    };
    const TypeCase cases[] = {
        {"impl Display", "_"},
        {"&'a mut impl Iterator<Item = impl Debug>", "&'a mut _"},
        {"Box<dyn Fn(impl A) -> impl B + Send>", "Box<dyn Fn(_) -> _ + Send>"},
        {"<impl A as Tr<impl B>>::Out", "<_ as Tr<_>>::Out"},
        {"fn(impl A) -> [impl B; 2]", "fn(_) -> [_; 2]"},
        {"(u8, *const impl A, [impl B])", "(u8, *const _, [_])"},
        {"Iter<Item = impl A>", "Iter<Item = _>"},
        {"HashMap<String, Vec<u8>>", "HashMap<String, Vec<u8>>"},
    };
    for (const TypeCase& c : cases) {
        ParsedType declared = parse_type_text(c.type);
        ParsedType replaced = replace_impl_traits(declared);
        EXPECT_TRUE(tokens_are(to_tokens(replaced), c.replaced)) << c.type;
        EXPECT_TRUE(tokens_are(to_tokens(declared), c.type)) << "the declared type is left as it is";
    }
}

TEST(FunctionGenerator, AsyncFunctionKeepsItsQualifier) {
    TokenStream out = instrument_parsed("pub async fn a() -> u32 { 1 }");
    // An entered guard should not be held across an `.await`, so the body moves into an `async
    // move` block and the span is attached to that future. The fake return sits inside the block,
    // because a `return` there ends the block and so fixes its output type.
    EXPECT_TRUE(tokens_are(out, R"(pub async fn a() -> u32 { {}
        let __quorvel_attr_span = ::quorvel::span!(target: module_path!(), ::quorvel::Level::INFO, "a",);
        let __quorvel_instrument_future = async move { )" + fake_return("u32") + R"( { 1 } };
        if !__quorvel_attr_span.is_disabled() {
            ::quorvel::Instrument::instrument(__quorvel_instrument_future, __quorvel_attr_span).await
        } else {
            __quorvel_instrument_future.await
        } })"));
}

// Rust accepts inner attributes only at the start of a block, so the warnings and the generated
// code have to follow them.
TEST(FunctionGenerator, InnerAttributesThenWarningsThenBody) {
    const char* function = "fn f() { #![allow(unreachable_code)] s() }";
    TokenStream out = instrument_parsed(function, "foo, bar");
    const TokenStream& body = out[out.size() - 1].group()->stream;
    // `#`, `!`, `[..]`, then one brace group with the two warning blocks.
    ASSERT_GE(body.size(), 5u);
    EXPECT_TRUE(tokens_are(TokenStream({body[0], body[1], body[2]}), "#![allow(unreachable_code)]"));
    const Group* warnings = body[3].group();
    ASSERT_NE(warnings, nullptr);
    EXPECT_EQ(warnings->delimiter, Delimiter::Brace);
    EXPECT_EQ(warnings->stream.size(), 6u);  // two blocks of `#`, `[..]`, `{..}`
    // The name occurs twice in each warning block, so occurrence 2 opens the second block. Columns
    // 1 and 6 are where `foo` and `bar` start in the argument text.
    EXPECT_TRUE(at(ident_span(TokenStream({body[3]}), "QUORVEL_INSTRUMENT_WARNING", 0), 1));
    EXPECT_TRUE(at(ident_span(TokenStream({body[3]}), "QUORVEL_INSTRUMENT_WARNING", 2), 6));
    EXPECT_TRUE(tokens_are(TokenStream({body[4]}), "#"));

    // The lenient record takes an attribute written before the body brace
    // into its inner attributes: it comes out first in the body as well.
    TokenStream lenient = instrument_lenient("fn f() #![allow(unreachable_code)] { s() }");
    const TokenStream& lenient_body = lenient[lenient.size() - 1].group()->stream;
    EXPECT_TRUE(tokens_are(TokenStream({lenient_body[0], lenient_body[1], lenient_body[2]}),
                           "#![allow(unreachable_code)]"));
    EXPECT_TRUE(tokens_are(TokenStream({lenient_body[3]}), "{}"));
}

// The signature comes back as declared, trailing commas included, except that a doc comment turns
// into its `#[doc]` form and a `where` without predicates is dropped.
TEST(FunctionGenerator, SignatureParts) {
    struct SignatureCase {
        const char* function;
        const char* head;  // the item as re-emitted, up to the body
    };
    const SignatureCase cases[] = {
        {"unsafe extern \"C\" fn v(a: i32, ...) {}", "unsafe extern \"C\" fn v(a: i32, ...)"},
        {"extern fn v(a: i32, args: ...) {}", "extern fn v(a: i32, args: ...)"},
        {"fn w<T>() where T: Debug {}", "fn w<T>() where T: Debug"},
        {"fn w<T>() where {}", "fn w<T>()"},
        {"#[inline] /// doc\npub(crate) fn g<'a, T: 'a, const N: usize, 'b>(x: &'a T,) -> &'b u8 where 'a: 'b, {}",
         "#[inline] #[doc = \" doc\"] pub(crate) fn g<'a, T: 'a, const N: usize, 'b>(x: &'a T,) -> &'b u8 where 'a: 'b,"},
        {"const unsafe fn c() {}", "const unsafe fn c()"},
    };
    for (const SignatureCase& c : cases) {
        TokenStream out = instrument_parsed(c.function, "skip_all");
        TokenStream head = lex_ok(c.head);
        ASSERT_GT(out.size(), head.size()) << c.function;
        TokenStream out_head(std::vector<TokenTree>(out.begin(), out.begin() + head.size()));
        EXPECT_TRUE(tokens_are(out_head, c.head)) << c.function;
        ASSERT_TRUE(out[head.size()].group()) << c.function;
        // One body group follows the head and nothing else: `const unsafe fn c()` is 5 tokens, so
        // the output has 6.
        EXPECT_EQ(out.size(), head.size() + 1) << c.function;
    }
}

TEST(FunctionGenerator, LenientBodyPassesThroughUnchanged) {
    const char* function = "fn f(a: u8) { let = ; }";
    TokenStream out = instrument_lenient(function);
    std::string expected = plain_item("fn f(a: u8)", "()", "let = ;");
    expected.replace(expected.find("\"f\",)"), 5, "\"f\", a = a,)");
    EXPECT_TRUE(tokens_are(out, expected));
    // Three `let`s are generated ahead of the body, for the span, the guard and the fake return,
    // so occurrence 3 is the user's.
    EXPECT_TRUE(at(ident_span(out, "let", 3), 15));
}

// To log the result before returning it, the body runs in a closure, and a `return` in it leaves
// only the closure. The FnOnce bound is needed for this signature: a closure inferred as FnMut may
// not return a reborrow of the `&mut self` it captured.
TEST(FunctionGenerator, SynchronousEventsCallTheBodyThroughAnFnOnceBound) {
    TokenStream out = instrument_parsed("fn first(&mut self) -> &mut u8 { &mut self.x }", "ret, err, skip_all");
    int n = 0;
    EXPECT_NE(find_token(out, [](const TokenTree& t) { return t.ident() && t.ident()->text == "FnOnce"; }, n),
              nullptr);
    // The guard outlives the `match`, so both events fall inside the span. `ret` logs the `Ok`
    // value through Debug at INFO, `err` the error through Display at ERROR.
    EXPECT_TRUE(tokens_are(
        out, R"(fn first(&mut self) -> &mut u8 {
            {}
            let __quorvel_attr_span;
            let __quorvel_attr_guard;
            if ::quorvel::level_enabled!(::quorvel::Level::INFO)
               || ::quorvel::if_log_enabled!(::quorvel::Level::INFO, { true } else { false }) {
                __quorvel_attr_span = ::quorvel::span!(target: module_path!(), ::quorvel::Level::INFO, "first",);
                __quorvel_attr_guard = __quorvel_attr_span.enter();
            }
            fn __quorvel_call_once<F: FnOnce() -> R, R>(f: F) -> R { f() }
            #[allow(clippy::redundant_closure_call)]
            match __quorvel_call_once(move || { )" + fake_return("&mut u8") + R"( { &mut self.x } }) {
                #[allow(clippy::unit_arg)]
                Ok(x) => {
                    ::quorvel::event!(target: module_path!(), ::quorvel::Level::INFO, return = ?x);
                    Ok(x)
                },
                Err(e) => {
                    ::quorvel::event!(target: module_path!(), ::quorvel::Level::ERROR, error = %e);
                    Err(e)
                }
            }
        })"));
}

}  // namespace
}  // namespace qv::expand_test
