/*
 * Checks the tokens generated for a span macro call from a function's text and its attribute
 * arguments. One helper lexes and parses both texts, works out the level and returns the generated
 * stream, which is compared with expected Rust text while ignoring spans. Positions are therefore
 * checked apart, by picking the n-th identifier and testing its column. The two texts are lexed
 * separately and both start at column 1, so a column tells where an identifier came from only if
 * the texts differ there. The last test covers the joining of path segments into text.
 */
#include <gtest/gtest.h>

#include <variant>

#include "attr/queries.h"
#include "expand/body_generator.h"
#include "expand/param_recording.h"
#include "expand/path_text.h"
#include "expand/span_expression.h"
#include "expand_test_support.h"

namespace qv::expand_test {
namespace {

// Owns the parsed type that `path()` points into, so the object has to outlive every use of that
// pointer.
struct SelfType {
    ParsedType type;
    // Null when the variant holds another kind of type; `span_for` would take that for its
    // default, no self type.
    const ParsedTypePath* path() const { return std::get_if<ParsedTypePath>(&type.kind); }
};

// The span name is fixed to "f" whatever the function text says. With a null `self_type`, `Self`
// and a parameter named `_self` get no special treatment.
TokenStream span_for(std::string_view function, std::string_view args, const ParsedTypePath* self_type = nullptr) {
    ParsedFunctionItem item = parse_fn(function);
    ArgumentRecord record = parse_args(args);
    VerbosityLevel level = effective_span_level(record);
    return emit_span_expression(item.signature.inputs, self_type, record, std::move(level), default_span_name("f"));
}

// Covers both ways a parameter is recorded: the `u32` directly as `a = a`, the `Foo` through debug
// with a reference. The names sit at columns 6 and 14, which the span checks rely on.
constexpr const char* kAB = "fn f(a: u32, b: Foo) {}";

TEST(SpanExpression, WorkedExamples) {
    // Without `fields(...)` the comma after the last parameter stays. With it, as in the next
    // case, the list ends the way the custom fields were written.
    EXPECT_TRUE(tokens_are(span_for(kAB, ""),
                           R"(::quorvel::span!(target: module_path!(), ::quorvel::Level::INFO, "f",
                                  a = a, b = ::quorvel::field::debug(&b),))"));
    EXPECT_TRUE(tokens_are(span_for(kAB, R"(level = "debug", parent = None, skip(b), fields(c = a + 1))"),
                           R"(::quorvel::span!(target: module_path!(), parent: None, ::quorvel::Level::DEBUG, "f",
                                  a = a, c = a + 1))"));
    // A bare key gets the `Empty` value and claims its parameter: `a = a` disappears, and the key
    // comes after `b` because custom fields follow the recorded parameters.
    EXPECT_TRUE(tokens_are(span_for(kAB, "fields(a)"),
                           R"(::quorvel::span!(target: module_path!(), ::quorvel::Level::INFO, "f",
                                  b = ::quorvel::field::debug(&b), a = ::quorvel::field::Empty))"));
    EXPECT_TRUE(tokens_are(span_for("fn f() {}", ""),
                           R"(::quorvel::span!(target: module_path!(), ::quorvel::Level::INFO, "f",))"));
}

TEST(SpanExpression, CustomValueTakesTheParameterSpan) {
    // Identifiers are counted from 0 in output order. `a` occurs as key, as recorded value and in
    // `a + 1`, so index 2 is the custom value; `b` occurs once, since its own entry is skipped.
    TokenStream span = span_for(kAB, "skip(b), fields(c = a + 1, n = b.len())");
    EXPECT_TRUE(tokens_are(span, R"(::quorvel::span!(target: module_path!(), ::quorvel::Level::INFO, "f",
                                        a = a, c = a + 1, n = b.len()))"));
    EXPECT_TRUE(at(ident_span(span, "a", 2), 6));   // the value's `a`
    EXPECT_TRUE(at(ident_span(span, "b", 0), 14));  // skipped, still renamed
    EXPECT_TRUE(at(ident_span(span, "c"), 17));     // keys keep their own spans
}

TEST(SpanExpression, InnerFunctionOfAnAsyncWrapper) {
    SelfType self{parse_type_text("Foo")};
    const char* function = "fn f(_self: &Foo, x: u32) {}";
    // The self type changes only the key of the `_self` parameter to `self`; the value still
    // borrows `_self`. In the custom values `self` becomes `_self`, and `Self` becomes `Foo`.
    TokenStream span = span_for(function, "fields(id = self.id, k = <Self as Tr>::K)", self.path());
    EXPECT_TRUE(tokens_are(span, R"(::quorvel::span!(target: module_path!(), ::quorvel::Level::INFO, "f",
                                        self = ::quorvel::field::debug(&_self), x = x,
                                        id = _self.id, k = <Foo as Tr>::K))"));
    // Index 0 is the `_self` borrowed in the debug call. In the arguments `self` stands at column
    // 13, so column 6 can only come from the function text.
    EXPECT_TRUE(at(ident_span(span, "_self", 1), 6));  // `_self.id`: the parameter's identifier
    EXPECT_TRUE(at(ident_span(span, "Foo"), 1));       // the self type as written
}

TEST(SpanExpression, SkipOfAMissingNameIsAnErrorAtTheFirstSuch) {
    struct SkipCase {
        const char* function;
        const char* args;
        uint32_t column;  // of the reported name in the arguments
    };
    // Names are compared as written: `type` does not match `r#type`, and `_` binds nothing that
    // could be skipped. In the second row `a` is found, so the error lands on `c` at column 9 and
    // not on the later `d`.
    const SkipCase cases[] = {
        {kAB, "skip(c)", 6},
        {"fn f(a: u32) {}", "skip(a, c, d)", 9},
        {"fn f(a: u32) {}", "skip(self)", 6},
        {"fn f(r#type: u32) {}", "skip(type)", 6},
        {"fn f(_: u32) {}", "skip(_)", 6},
        {"fn f(a: u32) {}", "level = 2, skip(a, a2), fields(x = self)", 20},
    };
    for (const SkipCase& c : cases) {
        TokenStream span = span_for(c.function, c.args);
        EXPECT_TRUE(tokens_are(span, R"(compile_error!("attempting to skip non-existent parameter"))")) << c.args;
        // The error replaces the whole output with three trees: `compile_error`, `!` and the
        // group. The indexing below needs that size, so a different one ends the test here.
        ASSERT_EQ(span.size(), 3u);
        EXPECT_TRUE(at(span[0].span(), c.column)) << c.args;
        EXPECT_TRUE(at(span[1].span(), c.column)) << c.args;
        EXPECT_TRUE(at(span[2].span(), c.column)) << c.args;
        EXPECT_TRUE(at(span[2].group()->stream[0].span(), c.column)) << c.args;
    }

    // With a self type, `_self` is shown and skipped as `self`.
    SelfType self{parse_type_text("Foo")};
    EXPECT_TRUE(tokens_are(span_for("fn f(_self: &Foo, x: u32) {}", "skip(_self)", self.path()),
                           R"(compile_error!("attempting to skip non-existent parameter"))"));
}

// `fields` is pasted in front of the closing parenthesis, so an empty string expects a call that
// ends with the comma after the name.
struct FieldsCase {
    const char* function;
    const char* args;
    const char* fields;  // after NAME
};

TEST(SpanExpression, SkippedAndClaimedParameters) {
    // In these rows a dotted key claims a parameter only if its first and last parts are both that
    // name: `a.a` and `a.b.a` drop `a = a`, while `a.b` and `b.a` keep it. A key in braces claims
    // nothing. A name bound in a tuple pattern is recorded through debug even though its element
    // is a `u32`.
    const FieldsCase cases[] = {
        {"fn f(&self, a: u32) {}", "skip(self)", "a = a,"},
        {"fn f(mut self: Box<Self>, a: u32) {}", "skip(self)", "a = a,"},
        {"fn f(r#type: u32, a: u32) {}", "skip(r#type)", "a = a,"},
        {"fn f((a, b): (u32, u32)) {}", "skip(a)", "b = ::quorvel::field::debug(&b),"},
        {kAB, "skip(b, a)", ""},
        {kAB, "skip_all, fields(c = 1)", "c = 1"},
        {kAB, "skip_all", ""},
        {kAB, "fields()", "a = a, b = ::quorvel::field::debug(&b),"},
        {kAB, "fields(a = 1)", "b = ::quorvel::field::debug(&b), a = 1"},
        {kAB, "fields(a.a = 1)", "b = ::quorvel::field::debug(&b), a.a = 1"},
        {kAB, "fields(a.b.a = 1)", "b = ::quorvel::field::debug(&b), a.b.a = 1"},
        {kAB, "fields(a.b = 1)", "a = a, b = ::quorvel::field::debug(&b), a.b = 1"},
        {kAB, "fields(b.a = 1)", "a = a, b = ::quorvel::field::debug(&b), b.a = 1"},
        {kAB, "fields({a} = 1)", "a = a, b = ::quorvel::field::debug(&b), {a} = 1"},
        {kAB, "fields(?b, %a.x,)", "a = a, ?b, %a.x,"},
        {"fn f(&self) {}", "fields(?self)", "?self"},
        {"fn f(&self) {}", "fields(self.x = self.x)", "self = ::quorvel::field::debug(&self), self.x = self.x"},
    };
    for (const FieldsCase& c : cases) {
        std::string expected = std::string(R"(::quorvel::span!(target: module_path!(), ::quorvel::Level::INFO, "f", )") +
                               c.fields + ")";
        EXPECT_TRUE(tokens_are(span_for(c.function, c.args), expected)) << c.function << " / " << c.args;
    }
}

TEST(SpanExpression, RenamingOfCustomValues) {
    SelfType self{parse_type_text("Foo")};
    const char* method = "fn f(_self: &Foo, x: u32) {}";
    struct RenameCase {
        const char* args;
        bool with_self_type;
        const char* custom;
    };
    const RenameCase cases[] = {
        // Macro bodies are never entered.
        {R"(fields(s = format!("{}", self.x)))", true, R"(s = format!("{}", self.x))"},
        {R"(fields(s = format!("{}", x)))", false, R"(s = format!("{}", x))"},
        // `Self` as a whole type is replaced, only with a self type.
        {"fields(v = x as Self)", true, "v = x as Foo"},
        {"fields(v = x as Self)", false, "v = x as Self"},
        {"fields(v = Vec::<Self>::new(), w = |q: Self| q)", true, "v = Vec::<Foo>::new(), w = |q: Foo| q"},
        // `Self` as a path's first segment or inside a larger type stays.
        {"fields(v = Self::new(), w = x as &Self, u = Vec::<Vec<Self>>::new(), t = Self { a: 1 })", true,
         "v = Self::new(), w = x as &Self, u = Vec::<Vec<Self>>::new(), t = Self { a: 1 }"},
        // Without a self type, `self` stays `self`.
        {"fields(v = self.id)", false, "v = self.id"},
        // Every identifier with a parameter's text: method names, fields, closure parameters.
        {"fields(v = y.x(), w = |x| x.x, u = self.x)", true, "v = y.x(), w = |x| x.x, u = _self.x"},
    };
    for (const RenameCase& c : cases) {
        TokenStream span = span_for(method, c.args, c.with_self_type ? self.path() : nullptr);
        // No key in the table is `x` or `_self`, so both parameters are recorded in front of the
        // custom fields. Only the first key depends on the self type.
        std::string expected =
            std::string(R"(::quorvel::span!(target: module_path!(), ::quorvel::Level::INFO, "f", )") +
            (c.with_self_type ? "self" : "_self") + " = ::quorvel::field::debug(&_self), x = x, " + c.custom + ")";
        EXPECT_TRUE(tokens_are(span, expected)) << c.args;
    }

    // Renamed identifiers carry the parameter's span: the method name `x`
    // of `y.x()` included. Keys are never touched.
    TokenStream span = span_for(method, "fields(x = y.x())");
    // The key claims the parameter `x`, so no recorded entry comes before it and index 0 is the
    // key itself.
    EXPECT_TRUE(at(ident_span(span, "x", 0), 8));   // the key
    // The method name was written at column 14 of the arguments; 19 is the column of the parameter
    // in the function text.
    EXPECT_TRUE(at(ident_span(span, "x", 1), 19));  // the value's method name
}

TEST(SpanExpression, LaterSubstitutionDecides) {
    // Two parameters with one name (rejected by the compiler later): the
    // value takes the identifier of the last one.
    TokenStream span = span_for("fn f(a: u32, (a, b): (u8, u8)) {}", "skip_all, fields(v = a)");
    EXPECT_TRUE(tokens_are(span, R"(::quorvel::span!(target: module_path!(), ::quorvel::Level::INFO, "f", v = a))"));
    // `skip_all` leaves a single `a` in the output. The candidates are at columns 6 and 15, so 15
    // shows that the binding in the tuple pattern won.
    EXPECT_TRUE(at(ident_span(span, "a"), 15));
}

TEST(SpanExpression, TargetParentAndLevelPaths) {
    TokenStream span = span_for(kAB, R"(target = "t", parent = p.q(), level = my::Level::DEBUG, skip_all)");
    // A level given as a path is passed on as written, without the crate prefix that the built-in
    // levels get.
    EXPECT_TRUE(tokens_are(span, R"(::quorvel::span!(target: "t", parent: p.q(), my::Level::DEBUG, "f",))"));
    // The labels are made by the generator and carry the call site, while the values after them
    // keep the position where they were written.
    EXPECT_TRUE(at(ident_span(span, "target"), 0));
    EXPECT_TRUE(at(ident_span(span, "parent"), 0));
    EXPECT_TRUE(at(ident_span(span, "p"), 24));
    EXPECT_TRUE(at(ident_span(span, "my"), 39));

    EXPECT_TRUE(tokens_are(span_for("fn f() {}", "target = t"),
                           R"(::quorvel::span!(target: t, ::quorvel::Level::INFO, "f",))"));
}

TEST(SpanExpression, PathText) {
    struct PathCase {
        const char* path;
        const char* text;
    };
    // A leading `::` and generic arguments are dropped, but an `r#` prefix stays. Of a qualified
    // path the self type goes and the trait path stays, so `<T as Tr>::f` gives `Tr::f`.
    const PathCase cases[] = {
        {"a::b::c", "a::b::c"},           {"f", "f"},
        {"::a::b", "a::b"},               {"r#type::x", "r#type::x"},
        {"::std::boxed::Box::<F>::pin", "std::boxed::Box::pin"},
        {"Vec::<T>::new", "Vec::new"},    {"<T as Tr>::f", "Tr::f"},
    };
    for (const PathCase& c : cases) {
        Result<ParsedTypePath> path = parse_whole<ParsedTypePath>(
            lex_ok(c.path), [](ParseStream& s) { return parse_qualified_path(s, PathStyle::Expression); });
        ASSERT_TRUE(path.ok()) << c.path << ": " << path.error().message();
        EXPECT_EQ(join_path_segments(path.value().path), c.text) << c.path;
    }
}

}  // namespace
}  // namespace qv::expand_test
