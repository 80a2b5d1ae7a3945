/*
 * Checks which span fields are recorded for a function's parameters and how each is written.
 * flatten_parameter turns a parameter into its bound names, each paired with a RecordingKind;
 * apply_self_alias then settles the name shown and the name read, and render_param_field prints
 * the field. A field is either `a = a`, which records the value directly, or goes through
 * `::quorvel::field::debug`. The calls have to run in that order, since each takes the previous
 * one's result.
 */
#include <gtest/gtest.h>

#include <variant>

#include "expand/param_recording.h"
#include "expand_test_support.h"
#include "syntax/quote.h"

namespace qv::expand_test {
namespace {

// Every recorded field of the function's parameters, comma-separated.
TokenStream recorded_fields(const ParsedSignature& signature, const ParsedTypePath* self_type = nullptr) {
    TokenStream out;
    for (const ParsedParameter& parameter : signature.inputs.items) {
        for (BoundName& name : flatten_parameter(parameter)) {
            // The comma depends on what has been written so far, not on the parameter's index, so
            // a parameter that binds nothing, such as `_: u32`, leaves no stray comma.
            if (!out.empty()) push_punct(out, ",");
            out.append(render_param_field(apply_self_alias(self_type, std::move(name))));
        }
    }
    return out;
}

// One function and the fields expected from it; an empty string means that nothing is recorded.
struct FieldCase {
    const char* function;
    const char* fields;
};

// The declared type decides only when the pattern is a plain name or a reference to one: `&x:
// &u32` gives `x = x`. Names inside a tuple or struct pattern use the debug wrapper whatever their
// type, so `(a, b): (u32, u32)` does too. The type is matched by its written name: `Wrapping<Foo>`
// is recorded by value whatever `Foo` is, while `r#u32` is not taken for `u32`.
TEST(ParamRecording, FieldsOfEachParameterForm) {
    const FieldCase cases[] = {
        {"fn f() {}", ""},
        {"fn f(a: u32, b: Foo) {}", "a = a, b = ::quorvel::field::debug(&b)"},
        {"fn f(&self, s: &str) {}", "self = ::quorvel::field::debug(&self), s = s"},
        {"fn f(mut count: usize, r#type: u32) {}", "count = count, r#type = r#type"},
        // By name alone, last segment only, through any number of references.
        {"fn f(s: std::string::String, w: core::num::Wrapping<u8>, t: &&mut String, l: &'a u64) {}",
         "s = s, w = w, t = t, l = l"},
        {"fn f(c: char, o: Option<u8>, w: Wrapping<Foo>, v: Vec<u8>) {}",
         "c = ::quorvel::field::debug(&c), o = ::quorvel::field::debug(&o), w = w, "
         "v = ::quorvel::field::debug(&v)"},
        {"fn f(n: NonZeroI128, b: bool, r: r#u32, k: Kilometres) {}",
         "n = n, b = b, r = ::quorvel::field::debug(&r), k = ::quorvel::field::debug(&k)"},
        // Types other than paths and references.
        {"fn f(p: (u32), t: (), q: *const u8, g: fn(u32), i: impl Display, d: &dyn Debug, a: [u8; 2]) {}",
         "p = ::quorvel::field::debug(&p), t = ::quorvel::field::debug(&t), q = ::quorvel::field::debug(&q), "
         "g = ::quorvel::field::debug(&g), i = ::quorvel::field::debug(&i), d = ::quorvel::field::debug(&d), "
         "a = ::quorvel::field::debug(&a)"},
        // Destructuring: names inside are recorded through the debug wrapper.
        {"fn f((a, b): (u32, u32)) {}", "a = ::quorvel::field::debug(&a), b = ::quorvel::field::debug(&b)"},
        {"fn f(Point { x, y: yy, .. }: Point) {}",
         "x = ::quorvel::field::debug(&x), yy = ::quorvel::field::debug(&yy)"},
        {"fn f(Wrapping(n): Wrapping<u32>) {}", "n = ::quorvel::field::debug(&n)"},
        {"fn f(&x: &u32) {}", "x = x"},
        {"fn f(&(a, b): &(u32, u32)) {}", "a = ::quorvel::field::debug(&a), b = ::quorvel::field::debug(&b)"},
        {"fn f((a, Point { x: (b, c), .. }, &d): T) {}",
         "a = ::quorvel::field::debug(&a), b = ::quorvel::field::debug(&b), c = ::quorvel::field::debug(&c), "
         "d = ::quorvel::field::debug(&d)"},
        {"fn f(ref mut x @ 1..=5: u32, #[cfg(all())] y: u8) {}", "x = x, y = y"},
        // Patterns that record nothing.
        {"fn f(_: u32, (x): u32, [a, b]: [u8; 2], (..): ()) {}", ""},
        // Every receiver is one `self` through the debug wrapper.
        {"fn f(mut self: Box<Self>) {}", "self = ::quorvel::field::debug(&self)"},
    };
    for (const FieldCase& c : cases) {
        ParsedFunctionItem item = parse_fn(c.function);
        EXPECT_TRUE(tokens_are(recorded_fields(item.signature), c.fields)) << c.function;
    }
}

// The name `self` is placed where the whole receiver starts, not at the word itself. In `fn f(#[a]
// &self) {}` that is the attribute's `#` at column 6, and in `fn f(  mut self) {}` it is `mut` at
// column 8.
TEST(ParamRecording, ReceiverIsSpannedAtItsFirstToken) {
    struct ReceiverCase {
        const char* function;
        uint32_t column;
    };
    const ReceiverCase cases[] = {
        {"fn f(&self) {}", 6},          {"fn f(&'a mut self) {}", 6},   {"fn f(  mut self) {}", 8},
        {"fn f(self: Box<Self>) {}", 6}, {"fn f(#[a] &self) {}", 6},    {"fn f( self) {}", 7},
    };
    for (const ReceiverCase& c : cases) {
        ParsedFunctionItem item = parse_fn(c.function);
        std::vector<BoundName> names = flatten_parameter(item.signature.inputs.items.at(0));
        ASSERT_EQ(names.size(), 1u) << c.function;
        EXPECT_EQ(names[0].first.text, "self");
        EXPECT_EQ(names[0].second, RecordingKind::ByDebug);
        EXPECT_TRUE(at(names[0].first.span, c.column)) << c.function;
        // Moves the name out of the vector, so the checks on names[0] have to come before it.
        // Occurrence 0 is the field's name and occurrence 1 the variable inside `debug(&self)`.
        TokenStream field = render_param_field(apply_self_alias(nullptr, std::move(names[0])));
        EXPECT_TRUE(at(ident_span(field, "self", 0), c.column)) << c.function;
        EXPECT_TRUE(at(ident_span(field, "self", 1), c.column)) << c.function;
    }
}

// Errors about a field should point at the user's parameter, so both copies of its name keep the
// declared position, 6 for `a` and 14 for `bb`. The `=`, the `debug` path, the `&` and the
// parentheses have column 0.
TEST(ParamRecording, RenderedFieldKeepsNameSpansAndPutsTheRestAtTheCallSite) {
    ParsedFunctionItem item = parse_fn("fn f(a: u32, bb: Foo) {}");
    TokenStream by_value = render_param_field(apply_self_alias(nullptr, flatten_parameter(item.signature.inputs.items[0])[0]));
    EXPECT_TRUE(at(by_value[0].span(), 6));
    EXPECT_TRUE(at(by_value[1].span(), 0));
    EXPECT_TRUE(at(by_value[2].span(), 6));

    TokenStream by_debug = render_param_field(apply_self_alias(nullptr, flatten_parameter(item.signature.inputs.items[1])[0]));
    EXPECT_TRUE(at(ident_span(by_debug, "bb", 0), 14));
    EXPECT_TRUE(at(ident_span(by_debug, "bb", 1), 14));
    EXPECT_TRUE(at(ident_span(by_debug, "debug"), 0));
    EXPECT_TRUE(at(punct_span(by_debug, '&'), 0));
    const Group* call = find_group(by_debug, Delimiter::Parenthesis);
    ASSERT_NE(call, nullptr);
    EXPECT_TRUE(at(call->span, 0));
}

// Only the shown name changes: with a self type, `_self` is recorded as `self = debug(&_self)`,
// because the variable in scope is still called `_self`. A null self type turns the alias off, and
// the raw identifier `r#_self` is left alone in both cases.
TEST(ParamRecording, SelfAliasShowsUnderscoreSelfAsSelfOnlyWithASelfType) {
    ParsedFunctionItem item = parse_fn("fn f(_self: &Foo, x: u32, r#_self: u8) {}");
    ParsedType self_type = parse_type_text("Foo");
    // Points into self_type, which must therefore stay alive while the path is in use. get_if
    // gives null when the type is not a path.
    const auto* self_path = std::get_if<ParsedTypePath>(&self_type.kind);
    ASSERT_NE(self_path, nullptr);

    EXPECT_TRUE(tokens_are(recorded_fields(item.signature, self_path),
                           "self = ::quorvel::field::debug(&_self), x = x, r#_self = r#_self"));
    EXPECT_TRUE(tokens_are(recorded_fields(item.signature),
                           "_self = ::quorvel::field::debug(&_self), x = x, r#_self = r#_self"));

    // Both names keep the span of the parameter as written, column 6, even though the shown text
    // is now shorter.
    RecordedParam aliased = apply_self_alias(self_path, flatten_parameter(item.signature.inputs.items[0])[0]);
    EXPECT_EQ(aliased.shown_name.text, "self");
    EXPECT_EQ(aliased.bound_name.text, "_self");
    EXPECT_TRUE(at(aliased.shown_name.span, 6));
    EXPECT_TRUE(at(aliased.bound_name.span, 6));
}

}  // namespace
}  // namespace qv::expand_test
