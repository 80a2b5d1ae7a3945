// Items, signatures and files: parse Rust text, print it back, compare tokens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/printer.h"
#include "syntax/tree.h"

namespace qv {
namespace {

// Feeds Rust source text through the lexer and the item parsers, then checks the resulting trees
// from several sides. Text goes through lex_ok, which reports a lexing failure and hands back an
// empty stream so that the caller can carry on. The tokens then go to parse_whole with a parser
// function, or to a ParseStream directly where a test looks at what stays unread. Round trips
// compare printed tokens with the input, while the other tests pin tree shapes, variant positions,
// lookahead answers and exact error messages. The last test covers the nesting limit.
TokenStream lex_ok(std::string_view text) {
    Result<TokenStream> r = lex(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? r.value() : TokenStream();
}

// Adapts the file parser to the shape parse_whole expects: a callable that takes the stream and
// returns a Result of the same node type.
Result<ParsedFile> file_parser(ParseStream& s) { return parse_file(s); }
Result<ParsedFunctionItem> fn_parser(ParseStream& s) { return parse_function_item(s); }

// Returns void because the ASSERT macros need it. A failed ASSERT leaves just this helper, so the
// loops that call it still go on to their next case.
void expect_file_round_trip(std::string_view text) {
    TokenStream tokens = lex_ok(text);
    Result<ParsedFile> r = parse_whole<ParsedFile>(tokens, file_parser);
    ASSERT_TRUE(r.ok()) << text << "\n  error: " << r.error().message() << " at " << r.error().span().line << ":"
                        << r.error().span().column;
    TokenStream printed = to_tokens(r.value());
    // Spans are left out here, so this catches lost, added or reordered tokens but not wrong
    // positions. Details such as a trailing comma must therefore be stored in the tree, or the
    // printed stream comes out shorter.
    EXPECT_TRUE(equal_ignoring_spans(printed, tokens)) << text << "\n  printed: " << to_source(printed);
    // Copying the tree must keep its whole content, so the copy is compared with the value it was
    // made from.
    ParsedFile copy = r.value();
    EXPECT_TRUE(syntax_equal(copy, r.value()));
}

TEST(TreeItems, ItemsRoundTrip) {
    // Each entry is parsed as a whole file, so one string may hold several items. The parentheses
    // round the long trait entry mark two adjacent literals that form one case; a forgotten comma
    // between other entries would join them the same way without a compile error.
    const char* cases[] = {
        // functions and signatures
        "fn f() {}",
        "pub(crate) const async unsafe extern \"C\" fn f<'a, T: Clone>(x: &'a T) -> T where T: Copy { *x }",
        "extern fn f() {}",
        "fn f(self) {} fn g(mut self) {} fn h(&self) {} fn i(&mut self) {} fn j(&'a self) {}",
        "fn k(&'a mut self, x: u8) {} fn l(self: Box<Self>) {} fn m(mut self: Pin<&mut Self>,) {}",
        "fn n(#[attr] &self, #[a] (x, y): (u8, u8), _: u8, mut z: u8, S { a, .. }: S) {}",
        "unsafe extern \"C\" fn v(a: i32, ...) {} unsafe extern \"C\" fn w(a: i32, mut args: ...) {}",
        "fn r() -> impl Iterator<Item = u8> + 'static {}",
        "#[inline] fn attrs() { #![allow(unused)] let x = 1; }",
        // structs, enums, unions
        "struct Unit; struct Tuple(pub u8, pub(crate) u16,); struct Named { a: u8, pub b: Vec<u8> }",
        "struct G<T: Clone, const N: usize = 3>(T) where T: Copy; struct W<T> where T: Copy { t: T }",
        "struct P(pub (u8, u8));",
        "enum E { A, B(u8), C { x: u8 }, D = 5, #[attr] F = 1 << 2, }",
        "enum G<T> where T: Copy { A(T) }",
        "union U { a: u8, b: f32 }",
        "pub union W<T: Copy> where T: Clone { t: T }",
        // traits and impls
        ("trait T: Super + 'static where Self: Sized { type A; type B: Clone = u8; const C: u8; const D: u8 = 1; "
         "fn f(&self); fn g(&self) {} m!(); }"),
        "unsafe trait U {} auto trait V {} pub unsafe auto trait W {}",
        "trait Alias = Clone + Send where Self: Sized;",
        "trait Lend { type Item<'a>: Sized where Self: 'a; async fn next(&mut self) -> Option<Self::Item<'_>>; }",
        "impl S { pub fn new() -> Self { S } }",
        "impl<T> Trait for S<T> where T: Copy { type A = T; const C: u8 = 1; fn f(&self) {} }",
        "unsafe impl<T: Send> Send for S<T> {}",
        "impl !Send for S {}",
        "impl !Trait {}",
        "impl !! {}",
        "impl<T> Specialized for T { default fn f(&self) {} default type A = u8; default const C: u8 = 0; }",
        "default impl<T> Specialized for T {}",
        "impl const Default for S { fn default() -> Self { S } }",
        "impl dyn Any + Send { fn is(&self) -> bool { true } }",
        "impl<T> <T as Tr>::A {}",
        "impl<'a, #[may_dangle] T> Drop for S<'a, T> { #![attr] fn drop(&mut self) {} }",
        // modules, uses, consts, statics, types, extern
        "mod a; pub mod b { #![allow(x)] fn f() {} } unsafe mod c {}",
        "use a::b; use ::a::{b, c::*, d as e, self}; use {a, b::{c, d}}; use a::b as _; use super::*; use crate::x;",
        "pub(in crate::a) use self::b::C;",
        "const A: u8 = 1; const _: () = (); pub static B: &str = \"x\"; static mut C: u8 = 0;",
        "type A = u8; type B<T> where T: Copy = Vec<T>; pub type C<'a> = &'a str;",
        "extern crate alloc; extern crate std as core2; pub extern crate self as me;",
        "extern \"C\" { fn f(x: i32) -> i32; static X: u8; pub static mut Y: u8; type T; }",
        "extern { #![attr] fn g(); }",
        "unsafe extern \"C\" { pub safe fn f(); pub unsafe fn g(); safe static X: u8; unsafe static Y: u8; }",
        // macros
        "macro_rules! m { ($x:expr) => { $x }; } macro_rules! n ( () => {} ); macro_rules! o [ () => {} ];",
        "m! { anything here } m!(a, b); ::a::m![c]; #[attr] n!{}",
        "pub macro mac($x:expr) { $x } macro other { () => {} }",
        "pub(crate) fn vis() {}",
    };
    for (const char* c : cases) expect_file_round_trip(c);
}

TEST(TreeItems, FileInnerAttributes) {
    TokenStream tokens = lex_ok("#![no_std]\n//! crate docs\nfn f() {}");
    Result<ParsedFile> r = parse_whole<ParsedFile>(tokens, file_parser);
    ASSERT_TRUE(r.ok());
    // The `//!` line counts as an inner attribute just like `#![no_std]`, which makes two.
    EXPECT_EQ(r.value().attributes.size(), 2u);
    EXPECT_EQ(r.value().items.size(), 1u);
}

// Attributes written inside the body braces are kept in the function's own list, after the outer
// ones, and printing has to put them back inside the braces.
TEST(TreeItems, FunctionItemMovesInnerAttributes) {
    TokenStream tokens = lex_ok("#[a] pub fn f() { #![b] #![c] x }");
    Result<ParsedFunctionItem> r = parse_whole<ParsedFunctionItem>(tokens, fn_parser);
    ASSERT_TRUE(r.ok()) << r.error().message();
    const ParsedFunctionItem& f = r.value();
    // One outer `#[a]` plus the inner `#![b]` and `#![c]` give three, in source order.
    ASSERT_EQ(f.attributes.size(), 3u);
    EXPECT_TRUE(f.attributes[0].is_outer());
    // The inner or outer mark has to survive the move, since both kinds now share one list.
    EXPECT_FALSE(f.attributes[1].is_outer());
    // An attribute's tokens are what stands between the brackets, so `#![c]` yields just `c`.
    EXPECT_EQ(to_source(f.attributes[2].tokens), "c");
    EXPECT_TRUE(f.block.inner_attributes.empty());
    EXPECT_EQ(f.visibility.kind, ParsedVisibility::Kind::Public);
    // Equality with the input shows that `#![b] #![c]` come out ahead of `x` in the body and not
    // next to `#[a]`.
    EXPECT_TRUE(equal_ignoring_spans(to_tokens(f), tokens)) << to_source(to_tokens(f));
    // Spans survive the move back into the braces.
    TokenStream printed = to_tokens(f);
    // A brace group is a single token tree, so the body is the last top-level token however much
    // it contains.
    const Group* body = printed[printed.size() - 1].group();
    const Group* original = tokens[tokens.size() - 1].group();
    // Both pointers are dereferenced below, so the test has to stop here if either last token is
    // not a group.
    ASSERT_TRUE(body && original);
    EXPECT_EQ(body->open, original->open);
    // The first token inside the braces is the `#` of `#![b]`, so this compares the position of a
    // moved attribute.
    EXPECT_EQ(body->stream[0].span(), original->stream[0].span());
}

TEST(TreeItems, SignatureShapes) {
    TokenStream tokens = lex_ok(
        "const unsafe extern \"C\" fn f<'a>(&'a mut self, #[x] (a, b): (u8, u8), rest: ...) -> u8 where u8: Copy;");
    // Uses a stream directly because the signature ends before the `;`. parse_whole would reject
    // the token left over.
    ParseStream s(tokens);
    Result<ParsedSignature> r = parse_signature(s);
    ASSERT_TRUE(r.ok()) << r.error().message();
    const ParsedSignature& sig = r.value();
    EXPECT_TRUE(sig.constness && sig.unsafety && sig.abi && !sig.asyncness);
    // The ABI name keeps its source form, quotes included.
    EXPECT_EQ(sig.abi->name->text, "\"C\"");
    EXPECT_EQ(sig.ident.text, "f");
    // The receiver and the tuple parameter make two inputs. `rest: ...` is stored apart in
    // `variadic` and is not counted.
    ASSERT_EQ(sig.inputs.size(), 2u);
    // std::get throws if the variant holds another alternative, so a wrong parameter kind also
    // fails the test.
    const auto& recv = std::get<Receiver>(sig.inputs.items[0].kind);
    // `&'a mut self` has no `: Type` part, hence the empty type.
    EXPECT_TRUE(recv.ampersand && recv.lifetime && recv.mutability && !recv.type);
    const auto& typed = std::get<TypedParameter>(sig.inputs.items[1].kind);
    EXPECT_EQ(typed.attributes.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<PatTuple>(typed.pattern->kind));
    ASSERT_TRUE(sig.variadic.has_value());
    EXPECT_TRUE(sig.variadic->pattern.has_value());
    EXPECT_TRUE(sig.output && sig.where_clause);
    // The parser must leave the `;` unread, so that its caller can tell a declaration from a
    // function with a body.
    EXPECT_TRUE(s.peek_punct(";"));
}

// Pins the order of the alternatives in the item variant. Inserting or moving an alternative
// shifts the indexes after it, and this table must then change too.
TEST(TreeItems, ItemKinds) {
    struct Case {
        const char* text;
        size_t index;
    };
    // Close relatives get different entries: a function with a body is 0 and one ending in `;` is
    // 1, a trait is 5 and a trait alias 6, and `macro_rules! m {}` is 15 while a plain macro call
    // is 17.
    const Case cases[] = {
        {"fn f() {}", 0}, {"fn f();", 1}, {"struct S;", 2}, {"enum E {}", 3}, {"union U {}", 4},
        {"trait T {}", 5}, {"trait T = U;", 6}, {"impl S {}", 7}, {"mod m;", 8}, {"use a;", 9},
        {"const C: u8 = 1;", 10}, {"static S: u8 = 1;", 11}, {"type T = u8;", 12}, {"extern crate c;", 13},
        {"extern {}", 14}, {"macro_rules! m {}", 15}, {"macro m() {}", 16}, {"m!();", 17},
    };
    for (const Case& c : cases) {
        TokenStream tokens = lex_ok(c.text);
        Result<ParsedItem> r = parse_whole<ParsedItem>(tokens, [](ParseStream& s) { return parse_item(s); });
        // This ASSERT sits in the test body, so a case that fails to parse ends the test and the
        // later cases do not run. A wrong index below does not stop the loop.
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().message();
        EXPECT_EQ(r.value().kind.index(), c.index) << c.text;
    }
}

// The peek gives a plain yes or no, with no node and no error, so it has to tell items from
// expressions that begin with the same keyword.
TEST(TreeItems, PeekItemStart) {
    struct Case {
        const char* text;
        bool item;
    };
    // Many cases come as near pairs: `unsafe fn` against an `unsafe` block, `static X` against a
    // `static` closure, `union U {` against a call to `union(x)`. Attributes are looked past, so
    // `#[a] struct S;` and `#[a] x` differ. `m!(x);` answers false although parse_item accepts a
    // macro call.
    const Case cases[] = {
        {"fn f() {}", true},        {"unsafe fn f() {}", true},   {"unsafe { x }", false},
        {"unsafe impl S {}", true}, {"const X: u8 = 1;", true},   {"const { 1 }", false},
        {"const fn f() {}", true},  {"const _: () = ();", true},  {"union U { a: u8 }", true},
        {"union(x)", false},        {"static X: u8 = 1;", true},  {"static || 1", false},
        {"async fn f() {}", true},  {"async { 1 }", false},       {"async move {}", false},
        {"#[a] struct S;", true},   {"#[a] x", false},            {"pub fn f() {}", true},
        {"m!(x);", false},          {"macro_rules! m {}", true},  {"extern \"C\" {}", true},
        {"extern crate a;", true},  {"x + 1", false},             {"crate::f()", false},
        {"auto trait T {}", true},  {"default fn f() {}", true},  {"default", false},
        {"safe fn f();", true},     {"impl X {}", true},          {"let x = 1;", false},
        {"use a::b;", true},        {"type T = u8;", true},       {"trait T {}", true},
    };
    for (const Case& c : cases) {
        TokenStream tokens = lex_ok(c.text);
        ParseStream s(tokens);
        EXPECT_EQ(peek_item_start(s), c.item) << c.text;
    }
}

// Syntax newer than the corpus: each must parse and print back.
TEST(TreeItems, NewerSyntax) {
    // In the match case, the open range `10..` has to end at `=>` and not take it as the start of
    // an upper bound.
    const char* cases[] = {
        "fn f<'a, T>(x: &'a T) -> impl Sized + use<'a, T> { x }",
        "trait Lend { type Item<'a> where Self: 'a; fn lend<'a>(&'a mut self) -> Self::Item<'a>; }",
        "trait Service { async fn call(&self, req: u8) -> u8; async fn ready(&self) {} }",
        "fn f(x: u8) { match x { 0..10 => {} 10.. => {} _ => {} } }",
        "unsafe extern \"C\" { pub safe fn sqrt(x: f64) -> f64; pub unsafe fn strlen(p: *const u8) -> usize; }",
        "#[unsafe(no_mangle)] pub extern \"C\" fn exported() {}",
        "#[unsafe(export_name = \"x\")] static X: u8 = 0;",
        "fn f(x: &[u8]) { let [a, ..] = x else { return }; }",
        "const fn f<const N: usize>() -> [u8; N] { [0; N] }",
    };
    for (const char* c : cases) expect_file_round_trip(c);

    // A `$t:ty` fragment arrives as an invisible group in type position.
    TokenStream inner = lex_ok("Vec<u8>");
    // Source text has no spelling for an invisible group, so it is built by hand and spliced into
    // lexed tokens.
    Group g;
    g.delimiter = Delimiter::None;
    g.stream = inner;
    // Lexing needs balanced delimiters but no valid grammar, so the two gaps where types belong
    // are accepted here.
    TokenStream tokens = lex_ok("fn f(x: ) -> {}");
    // Put the group after `x:` and after `->`.
    std::vector<TokenTree> top(tokens.begin(), tokens.end());
    // This is a copy, so the pushed group reaches the stream when `params` is stored back into
    // slot 2.
    Group params = *top[2].group();
    params.stream.push(TokenTree(g));
    top[2] = TokenTree(params);
    // `->` takes two token trees, so the slots are `fn` 0, `f` 1, parameters 2, `-` 3, `>` 4 and
    // body 5. Inserting at 5 puts the group between the arrow and the body.
    top.insert(top.begin() + 5, TokenTree(g));
    TokenStream with_groups(top);
    Result<ParsedFunctionItem> r = parse_whole<ParsedFunctionItem>(with_groups, fn_parser);
    ASSERT_TRUE(r.ok()) << r.error().message();
    const auto& typed = std::get<TypedParameter>(r.value().signature.inputs.items[0].kind);
    // The group stays a node of its own instead of being unwrapped, which lets the comparison
    // below find it again in the printed tokens.
    EXPECT_TRUE(std::holds_alternative<TypeGroup>(typed.type->kind));
    EXPECT_TRUE(std::holds_alternative<TypeGroup>(r.value().signature.output->type->kind));
    EXPECT_TRUE(equal_ignoring_spans(to_tokens(r.value()), with_groups));
}

TEST(TreeItems, Errors) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The "unexpected end of input" prefix also appears at the end of a group: in `struct S { a:
    // }` the type is missing before the closing brace, not at the end of the file. In `fn f(&self,
    // self) {}` the second `self` is read as an ordinary parameter, which needs a `:`.
    const Case cases[] = {
        {"fn f()", "unexpected end of input, expected curly braces"},
        {"fn () {}", "expected identifier"},
        {"fn f(&self, self) {}", "expected `:`"},
        {"struct S { a: }", "unexpected end of input, expected type"},
        {"impl S", "unexpected end of input, expected curly braces"},
        {"pub x", "expected item"},
        {"use a::;", "expected ident"},
    };
    for (const Case& c : cases) {
        TokenStream tokens = lex_ok(c.text);
        Result<ParsedFile> r = parse_whole<ParsedFile>(tokens, file_parser);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().message(), c.message) << c.text;
    }
}

// Input nested far deeper than any human code fails with an error, without
// exhausting the stack.
TEST(TreeItems, DeepNestingIsAnError) {
    constexpr int kDepth = 100000;
    // Brackets and parentheses nest real token groups, 100000 levels deep in this string and the
    // next.
    std::string type = "fn f(x: " + std::string(kDepth, '(') + "u8" + std::string(kDepth, ')') + ") {}";
    std::string pattern = "fn f(" + std::string(kDepth, '[') + "x" + std::string(kDepth, ']') + ": u8) {}";
    // These tokens are flat, so the depth arises purely in the type parser. A limit that counted
    // groups alone would miss it, and the same goes for the `V<` chain below.
    std::string refs = "fn f(x: " + std::string(kDepth, '&') + "u8) {}";
    std::string generics = "fn f(x: ";
    for (int i = 0; i < kDepth / 10; ++i) generics += "V<";
    generics += "u8" + std::string(kDepth / 10, '>') + ") {}";
    std::string modules;
    for (int i = 0; i < kDepth / 10; ++i) modules += "mod m {";
    modules += std::string(kDepth / 10, '}');
    // Pointers avoid copying the long strings into the initializer list.
    for (const std::string* text : {&type, &pattern, &refs, &generics, &modules}) {
        // Lexing has to succeed at this depth, since the error is expected from the parser. The
        // nested stream is also destroyed at the end of each pass, which must not exhaust the
        // stack either.
        TokenStream tokens = lex_ok(*text);
        Result<ParsedFile> r = parse_whole<ParsedFile>(tokens, file_parser);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message(), "nesting is too deep to parse");
    }
}

}  // namespace
}  // namespace qv
