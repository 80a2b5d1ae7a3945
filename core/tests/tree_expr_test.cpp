// Expressions, statements and blocks: parse, print back, copy, walk, nest.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/printer.h"
#include "syntax/tree.h"
#include "token_dump.h"

namespace qv {
namespace {

// Checks the expression, statement and block parsers by lexing source text, parsing it and
// examining the tree. Expected structure is written as text: shape renders an expression with
// explicit brackets, and statement_kinds gives one word per statement. Where tokens are compared,
// the stream that was parsed is kept in a variable, and the tree is printed back with to_tokens
// and held against it. Later tests copy trees and walk them with visitors, parse random tokens,
// and nest input both beyond and within the parser's depth limit.
TokenStream lex_ok(std::string_view src) {
    Result<TokenStream> t = lex(src);
    EXPECT_TRUE(t.ok()) << src;
    // ASSERT macros need a function that returns void, so a lexing failure is only recorded and
    // the caller goes on with an empty stream.
    return t.ok() ? t.value() : TokenStream();
}

// For tests that need only the tree or the error, since the tokens are gone afterwards. A source
// that does not lex also marks the test as failed, so sources passed here must lex even when they
// are meant not to parse.
Result<ParsedExpression> parse_expr_text(std::string_view src) {
    return parse_whole<ParsedExpression>(lex_ok(src), [](ParseStream& s) { return parse_expression(s); });
}

// The source has to bring its own braces, as in "{ a b }", because parse_block expects them as
// part of the block.
Result<ParsedBlock> parse_block_text(std::string_view src) {
    return parse_whole<ParsedBlock>(lex_ok(src), [](ParseStream& s) { return parse_block(s); });
}

// The tree's shape as an S-expression: operators with their operands, other
// nodes as their source text.
std::string shape(const ParsedExpression& e) {
    auto text = [](const auto& node) { return to_source(to_tokens(node)); };
    // An absent operand is shown as `_`, so `a..` becomes "(.. a _)" and each range has two
    // operand places.
    auto opt = [&](const std::optional<Box<ParsedExpression>>& x) { return x ? shape(**x) : std::string("_"); };
    // The branches are chosen at compile time by node type, so each one may use fields that only
    // its own type has. A node type without a branch still compiles and falls to the source text
    // at the end.
    return std::visit(
        [&](const auto& k) -> std::string {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, ExprBinary>) {
                // Compound assignments come through here and not through the ExprAssign branch: `a
                // += b -= c` gives "(+= a (-= b c))" with the operator taken from its token.
                return "(" + k.op_token.text() + " " + shape(*k.left) + " " + shape(*k.right) + ")";
            } else if constexpr (std::is_same_v<K, ExprAssign>) {
                return "(= " + shape(*k.left) + " " + shape(*k.right) + ")";
            } else if constexpr (std::is_same_v<K, ExprUnary>) {
                return std::string("(") + k.op_token.ch + " " + shape(*k.expr) + ")";
            } else if constexpr (std::is_same_v<K, ExprReference>) {
                return std::string(k.mutability ? "(&mut " : "(& ") + shape(*k.expr) + ")";
            } else if constexpr (std::is_same_v<K, ExprRawAddr>) {
                return "(&raw " + k.mutability.text + " " + shape(*k.expr) + ")";
            } else if constexpr (std::is_same_v<K, ExprCast>) {
                return "(as " + shape(*k.expr) + " " + text(*k.type) + ")";
            } else if constexpr (std::is_same_v<K, ExprRange>) {
                return "(" + k.limits.text() + " " + opt(k.start) + " " + opt(k.end) + ")";
            } else if constexpr (std::is_same_v<K, ExprTry>) {
                return "(? " + shape(*k.expr) + ")";
            } else if constexpr (std::is_same_v<K, ExprAwait>) {
                return "(await " + shape(*k.base) + ")";
            } else if constexpr (std::is_same_v<K, ExprMethodCall>) {
                // Generic arguments are left out, so `.collect::<Vec<_>>()` shows as "(.collect
                // ...)". The round trip check is what covers them.
                std::string s = "(." + k.method.text + " " + shape(*k.receiver);
                for (const ParsedExpression& a : k.args.items) s += " " + shape(a);
                return s + ")";
            } else if constexpr (std::is_same_v<K, ExprField>) {
                // A member is either a name or a tuple index, and both are written after the dot:
                // `x.0.1` becomes "(.1 (.0 x))".
                std::string m = std::holds_alternative<Ident>(k.member.kind)
                                    ? std::get<Ident>(k.member.kind).text
                                    : std::to_string(std::get<TupleIndex>(k.member.kind).index);
                return "(." + m + " " + shape(*k.base) + ")";
            } else if constexpr (std::is_same_v<K, ExprCall>) {
                std::string s = "(call " + shape(*k.func);
                for (const ParsedExpression& a : k.args.items) s += " " + shape(a);
                return s + ")";
            } else if constexpr (std::is_same_v<K, ExprIndex>) {
                return "(index " + shape(*k.expr) + " " + shape(*k.index) + ")";
            } else if constexpr (std::is_same_v<K, ExprParen>) {
                return "(paren " + shape(*k.expr) + ")";
            } else if constexpr (std::is_same_v<K, ExprLet>) {
                return "(let " + text(*k.pattern) + " " + shape(*k.expr) + ")";
            } else if constexpr (std::is_same_v<K, ExprClosure>) {
                // Only the body is shown. What matters here is how far the body reaches: `|x| x =
                // 1` gives "(closure (= x 1))", so the assignment belongs to the closure.
                return "(closure " + shape(*k.body) + ")";
            } else if constexpr (std::is_same_v<K, ExprReturn>) {
                return "(return " + opt(k.expr) + ")";
            } else if constexpr (std::is_same_v<K, ExprBreak>) {
                return "(break " + (k.label ? text(*k.label) + " " : std::string()) + opt(k.expr) + ")";
            } else {
                // Operators inside such a node are not bracketed, so a case that tests precedence
                // must not hide them in, say, a block or a macro.
                return text(e);
            }
        },
        e.kind);
}

// Prints back every token as read: text, spacing, delimiters, positions.
void expect_round_trip(const TokenStream& source, const auto& node) {
    TokenStream printed = to_tokens(node);
    // The dumps hold line and column, so a token printed with the right text but without its
    // source position fails here. The span's id is not part of a dump and is not compared.
    EXPECT_EQ(testing::dump_tokens(printed), testing::dump_tokens(source));
    auto copy = node;
    // Checks that copying a node yields an equal tree, so each case that goes through here tests
    // copying as well as printing.
    EXPECT_TRUE(syntax_equal(copy, node));
}

// ---------------------------------------------------------------------------
// Precedence and associativity

struct ShapeCase {
    const char* src;
    const char* shape;
};

class ExpressionShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ExpressionShape, FollowsThePrecedenceTable) {
    TokenStream tokens = lex_ok(GetParam().src);
    Result<ParsedExpression> e =
        parse_whole<ParsedExpression>(tokens, [](ParseStream& s) { return parse_expression(s); });
    ASSERT_TRUE(e.ok()) << GetParam().src << ": " << e.error().message();
    // shape returns a std::string, so the characters are compared and not the pointers.
    EXPECT_EQ(shape(e.value()), GetParam().shape);
    expect_round_trip(tokens, e.value());
}

// Postfix forms bind tighter than prefix ones, so `-a.b()?` negates the result of `?`, and
// `-1i32.pow(2)` negates the power. Casts sit between prefix and binary operators: `-x as u8`
// casts the negated value, while `a + b as u64` casts only `b`. `&&mut x` has to become two
// references although it starts with `&&`, and `&raw` with nothing after it borrows a variable
// called `raw`.
INSTANTIATE_TEST_SUITE_P(
    Operators, ExpressionShape,
    ::testing::Values(
        ShapeCase{"a + b * c", "(+ a (* b c))"}, ShapeCase{"a * b + c", "(+ (* a b) c)"},
        ShapeCase{"a - b - c", "(- (- a b) c)"}, ShapeCase{"a = b = c", "(= a (= b c))"},
        ShapeCase{"a += b -= c", "(+= a (-= b c))"}, ShapeCase{"a..b + c", "(.. a (+ b c))"},
        ShapeCase{"a || b..c", "(.. (|| a b) c)"}, ShapeCase{"..=b", "(..= _ b)"}, ShapeCase{"a..", "(.. a _)"},
        ShapeCase{"..", "(.. _ _)"}, ShapeCase{"x = ..b", "(= x (.. _ b))"},
        ShapeCase{"-a.b()?", "(- (? (.b a)))"}, ShapeCase{"!x?", "(! (? x))"},
        ShapeCase{"&raw const x", "(&raw const x)"}, ShapeCase{"&raw mut *p", "(&raw mut (* p))"},
        ShapeCase{"&raw", "(& raw)"}, ShapeCase{"&&mut x", "(& (&mut x))"},
        ShapeCase{"x as u8 as u16", "(as (as x u8) u16)"}, ShapeCase{"-x as u8", "(as (- x) u8)"},
        ShapeCase{"a + b as u64", "(+ a (as b u64))"}, ShapeCase{"a || b && c", "(|| a (&& b c))"},
        ShapeCase{"a && b || c", "(|| (&& a b) c)"}, ShapeCase{"a == b && c < d", "(&& (== a b) (< c d))"},
        ShapeCase{"a | b ^ c & d << e", "(| a (^ b (& c (<< d e))))"}, ShapeCase{"a & &b", "(& a (& b))"},
        ShapeCase{"a << b >> c", "(>> (<< a b) c)"}, ShapeCase{"a >>= b", "(>>= a b)"},
        ShapeCase{"x.0.1", "(.1 (.0 x))"}, ShapeCase{"x.0.1.2", "(.2 (.1 (.0 x)))"},
        ShapeCase{"f(a)(b)[c]", "(index (call (call f a) b) c)"},
        ShapeCase{"v.iter().map(|x| x + 1).collect::<Vec<_>>()", "(.collect (.map (.iter v) (closure (+ x 1))))"},
        ShapeCase{"fut.await?.field", "(.field (? (await fut)))"}, ShapeCase{"*a.b", "(* (.b a))"},
        ShapeCase{"return a = b", "(return (= a b))"}, ShapeCase{"|x| x = 1", "(closure (= x 1))"},
        ShapeCase{"(a + b) * c", "(* (paren (+ a b)) c)"}, ShapeCase{"-1i32.pow(2)", "(- (.pow 1i32 2))"}));

TEST(Operators, RejectsChainedComparisons) {
    Result<ParsedExpression> e = parse_expr_text("a < b < c");
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error().message(), "comparison operators cannot be chained");
    // Ranges do not chain either. Only the refusal is checked here, not the message.
    EXPECT_FALSE(parse_expr_text("a..b..c").ok());
}

// ---------------------------------------------------------------------------
// Every expression form prints back its exact tokens

class ExpressionRoundTrip : public ::testing::TestWithParam<const char*> {};

// There is no expected tree: a form passes when it parses and gives back the tokens it was read
// from. Covering another form takes just one more string in the list.
TEST_P(ExpressionRoundTrip, PrintsTheTokensRead) {
    TokenStream tokens = lex_ok(GetParam());
    Result<ParsedExpression> e =
        parse_whole<ParsedExpression>(tokens, [](ParseStream& s) { return parse_expression(s); });
    ASSERT_TRUE(e.ok()) << GetParam() << ": " << e.error().message() << " at " << e.error().span().line << ":"
                        << e.error().span().column;
    expect_round_trip(tokens, e.value());
}

// Several entries differ only in details that a tree could easily lose: `(a,)` and `[1, 2, 3,]`
// have trailing commas, `|| 1` and `| | 1` write the same empty parameter list with different
// spacing, and `match` arms with a block body may come with or without a comma.
INSTANTIATE_TEST_SUITE_P(
    Forms, ExpressionRoundTrip,
    ::testing::Values(
        "1", "-1.5e3f64", "b'a'", "\"s\"", "r#\"raw\"#", "true", "'c'", "::std::mem::swap", "Vec::<u8>::new()",
        "<T as Trait>::CONST", "<[u8]>::len(x)", "self.x", "Self { a }", "S { a, b: 1, ..base }",
        "S { 0: x, 1: y }", "S { .. }", "<T as Tr>::Assoc { x }", "m!(a b c)", "m![1, 2]", "m! { x }",
        "::core::panic!(\"x\")", "(a, b)", "(a,)", "()", "[1, 2, 3,]", "[0u8; 4]", "[]", "{ 1 }",
        "unsafe { f() }", "async move { x.await }", "async { }", "'a: { break 'a 1; }", "loop { break; }",
        "'outer: loop { continue 'outer; }", "while x < 10 { x += 1; }", "while let Some(x) = it.next() {}",
        "for (i, x) in v.iter().enumerate() {}", "'l: for x in 0.. {}", "if a { b } else if c { d } else { e }",
        "if let Some(x) = y { x } else { 0 }", "match x { 0 => a, 1 | 2 if c => { b } _ => {} }",
        "match x { Some(v) => v, None => return, }", "match x { #![allow(x)] _ => () }",
        "match x { A => {} B => {} }", "|| 1", "| | 1", "move |a, b: u8| a + b", "|(a, b): (u8, u8)| -> u8 { a }",
        "|&x, #[cfg(a)] _y| x", "async || {}", "async move |x| x", "x.0", "x.method::<T, U>(1)",
        "&mut *x", "a[b..c]", "box 5", "try { x? }", "yield 1", "f(#[cfg(x)] a, b)", "#[attr] x.f()",
        "_", "(a, _) = (1, 2)", "[a, .., b] = arr", "S { x: _, .. } = s", "x as *const u8 as usize",
        "c\"hi\"", "cr#\"hi\"#", "const { 1 + 1 }", "unsafe { &raw const X }", "return", "break 'a",
        "x?.y?", "a.b.c.d()", "f::<{ N + 1 }>()", "for<'a> |x: &'a u8| *x"));

// ---------------------------------------------------------------------------
// Syntax newer than the corpus

TEST(NewerSyntax, ParsesPrintsAndCopies) {
    // Each source is a whole block, because forms such as `let ... else` are statements and cannot
    // stand as an expression.
    const char* blocks[] = {
        "{ if let Some(a) = b && c && let Some(d) = e { f(a, d) } }",
        "{ while let Some(x) = it.next() && x > 0 {} }",
        "{ let Some(x) = opt else { return; }; }",
        "{ let Ok(v) | Err(v) = r else { panic!() }; }",
        "{ let f = async || {}; let g = async move |x: u8| x + 1; }",
        "{ let p = &raw const x; let q = &raw mut y; }",
        "{ let s = c\"hello\"; let r = cr\"raw\"; }",
        "{ let n = const { 1 << 4 }; }",
        "{ let v = 'a: { if c { break 'a 1; } 2 }; }",
        "{ match x { Some(y) if let Ok(z) = y => z, _ => 0 } }",
    };
    for (const char* src : blocks) {
        TokenStream tokens = lex_ok(src);
        Result<ParsedBlock> b = parse_whole<ParsedBlock>(tokens, [](ParseStream& s) { return parse_block(s); });
        ASSERT_TRUE(b.ok()) << src << ": " << b.error().message();
        expect_round_trip(tokens, b.value());
    }
}

TEST(NewerSyntax, InvisibleGroupIsAnAtom) {
    // `$e * 2` where `$e` is `a + b`: the group binds as one operand.
    TokenStream inner = lex_ok("a + b");
    Group g;
    // An invisible group has no characters that could be lexed, so it is put together by hand.
    g.delimiter = Delimiter::None;
    g.stream = inner;
    TokenStream tokens;
    tokens.push(TokenTree(g));
    for (const TokenTree& t : lex_ok("* 2")) tokens.push(t);
    Result<ParsedExpression> e =
        parse_whole<ParsedExpression>(tokens, [](ParseStream& s) { return parse_expression(s); });
    ASSERT_TRUE(e.ok()) << e.error().message();
    // The multiplication must be at the root. If the group were flattened, `a + b * 2` would have
    // the addition there, with only `b` multiplied.
    const ExprBinary* mul = std::get_if<ExprBinary>(&e.value().kind);
    ASSERT_NE(mul, nullptr);
    EXPECT_EQ(mul->op, BinaryOp::Mul);
    const ExprGroup* group = std::get_if<ExprGroup>(&mul->left->kind);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(std::holds_alternative<ExprBinary>(group->expr->kind));
    TokenStream printed = to_tokens(e.value());
    // The group has to survive printing too, or parsing the printed tokens again would bind `* 2`
    // to `b` alone.
    ASSERT_TRUE(printed[0].group());
    EXPECT_EQ(printed[0].group()->delimiter, Delimiter::None);
    // The pieces were lexed separately and each starts again at 1:1, so positions mean nothing
    // here and only the tokens are compared.
    EXPECT_TRUE(equal_ignoring_spans(printed, tokens));
    ParsedExpression copy = e.value();
    EXPECT_TRUE(syntax_equal(copy, e.value()));

    // A group that holds no whole expression is read as its bare tokens.
    Group part;
    part.delimiter = Delimiter::None;
    part.stream = lex_ok("1 +");
    TokenStream sum;
    sum.push(TokenTree(part));
    sum.push(lex_ok("2")[0]);
    Result<ParsedExpression> c = parse_whole<ParsedExpression>(sum, [](ParseStream& s) { return parse_expression(s); });
    ASSERT_TRUE(c.ok()) << c.error().message();
    // The operator comes from inside the group and its right operand from outside, so the result
    // can only be a plain sum: `1 +` followed by `2` reads as `1 + 2`.
    EXPECT_EQ(shape(c.value()), "(+ 1 2)");
}

TEST(NewerSyntax, InvisibleGroupsInStatementPosition) {
    // Wraps a source text in an undelimited group, the form in which a macro's substituted
    // fragment reaches the parser.
    auto fragment = [](std::string_view src) {
        Group g;
        g.delimiter = Delimiter::None;
        g.stream = lex_ok(src);
        return TokenTree(g);
    };
    // `{ $e $i let x = $v; }` with an expression, an item and a value fragment.
    TokenStream inner;
    inner.push(fragment("if a { 1 } else { 2 }"));
    inner.push(fragment("fn f() {}"));
    for (const TokenTree& t : lex_ok("let x =")) inner.push(t);
    inner.push(fragment("y + 1"));
    // The semicolon stands outside the value's group, so the parser has to leave the group before
    // it can end the `let`.
    inner.push(lex_ok(";")[0]);
    Group block;
    block.delimiter = Delimiter::Brace;
    block.stream = inner;
    TokenStream tokens;
    tokens.push(TokenTree(block));
    Result<ParsedBlock> b = parse_whole<ParsedBlock>(tokens, [](ParseStream& s) { return parse_block(s); });
    ASSERT_TRUE(b.ok()) << b.error().message();
    // No semicolon follows the `if` fragment, so a count of three shows that a block-like
    // expression ends its statement even when it is wrapped in an invisible group.
    ASSERT_EQ(b.value().statements.size(), 3u);
    const StmtExpr* e = std::get_if<StmtExpr>(&b.value().statements[0].kind);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(std::holds_alternative<ExprGroup>(e->expr.kind));
    EXPECT_TRUE(std::holds_alternative<StmtItem>(b.value().statements[1].kind));
    // std::get throws when the alternative is another one, so a wrong statement kind ends the test
    // here.
    const StmtLocal& local = std::get<StmtLocal>(b.value().statements[2].kind);
    EXPECT_TRUE(std::holds_alternative<ExprGroup>(local.init->expr->kind));
    // Expression fragments keep their groups; an item fragment is read
    // through its group, which is not kept.
    TokenStream printed = to_tokens(b.value());
    const TokenStream& body = printed[0].group()->stream;
    ASSERT_TRUE(body[0].group());
    EXPECT_EQ(body[0].group()->delimiter, Delimiter::None);
    // Invisible groups add no characters to the text, which is why the groups themselves are
    // checked above on the tokens.
    EXPECT_EQ(to_source(printed), "{ if a { 1 } else { 2 } fn f() {} let x = y + 1; }");
}

// ---------------------------------------------------------------------------
// Statements

std::vector<std::string> statement_kinds(const ParsedBlock& b) {
    std::vector<std::string> out;
    for (const ParsedStatement& st : b.statements) {
        // The names are looked up by variant index, so they must stay in the order of the
        // alternatives of the statement's kind. A new or moved alternative needs the same change
        // here.
        static const char* names[] = {"let", "item", "expr", "macro", "empty"};
        std::string name = names[st.kind.index()];
        // A semicolon that belongs to the statement is added to its name, so `f();` gives "expr;"
        // and a final `f()` gives "expr". Only expressions and macros are marked this way, as
        // "let" and "item" have no variant without it to tell apart.
        if (const StmtExpr* e = std::get_if<StmtExpr>(&st.kind)) name += e->semi ? ";" : "";
        if (const StmtMacro* m = std::get_if<StmtMacro>(&st.kind)) name += m->semi ? ";" : "";
        out.push_back(name);
    }
    return out;
}

struct StatementCase {
    const char* src;
    // What statement_kinds must return, in source order: "{ if a {}; b }" expects "expr;" and then
    // "expr".
    std::vector<std::string> kinds;
};

class Statements : public ::testing::TestWithParam<StatementCase> {};

TEST_P(Statements, FollowTheBlockLikeRule) {
    TokenStream tokens = lex_ok(GetParam().src);
    Result<ParsedBlock> b = parse_whole<ParsedBlock>(tokens, [](ParseStream& s) { return parse_block(s); });
    ASSERT_TRUE(b.ok()) << GetParam().src << ": " << b.error().message();
    EXPECT_EQ(statement_kinds(b.value()), GetParam().kinds) << GetParam().src;
    // The kinds alone would not notice a lost attribute, type or `else` block, so the tokens are
    // compared as well.
    expect_round_trip(tokens, b.value());
}

using K = std::vector<std::string>;
// A block-like expression at the start of a statement ends it, so `if a {} -1` is two statements
// and not a subtraction, but a following `.` carries it on: `match x {}.len() + 1` is one. A
// braced macro call follows the same rule, while `m!()` without a semicolon at the end of a block
// counts as its value, "expr". `const` and `unsafe` need a look at the next token: before `{` they
// start an expression, otherwise an item.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Statements,
    ::testing::Values(
        StatementCase{"{ if a {} -1 }", K{"expr", "expr"}}, StatementCase{"{ match x {} - 1 }", K{"expr", "expr"}},
        StatementCase{"{ {} (a, b) }", K{"expr", "expr"}}, StatementCase{"{ loop {} *p = 1; }", K{"expr", "expr;"}},
        StatementCase{"{ unsafe { f() }.g(); }", K{"expr;"}},
        StatementCase{"{ match x {}.len() + 1 }", K{"expr"}}, StatementCase{"{ if a {}; b }", K{"expr;", "expr"}},
        StatementCase{"{ x = if a { 1 } else { 2 }; }", K{"expr;"}},
        StatementCase{"{ println!(\"x\"); vec![1] }", K{"macro;", "expr"}},
        StatementCase{"{ m! { } m! { }; x }", K{"macro", "macro;", "expr"}},
        StatementCase{"{ m!(x).f(); v![1].len() }", K{"expr;", "expr"}},
        StatementCase{"{ m! {}.f(); }", K{"expr;"}}, StatementCase{"{ m!() }", K{"expr"}},
        StatementCase{"{ let x; let y: u8; let z = 1; let (a, b): (u8, u8) = t; }",
                      K{"let", "let", "let", "let"}},
        StatementCase{"{ let Some(x) = y else { return }; }", K{"let"}},
        StatementCase{"{ #[cfg(a)] let x = 1; #[allow(x)] f(); #[cfg(b)] { } }", K{"let", "expr;", "expr"}},
        StatementCase{"{ #![allow(unused)] ; ; }", K{"empty", "empty"}},
        StatementCase{"{ fn inner() {} struct S; use a::b; const C: u8 = 1; unsafe { } }",
                      K{"item", "item", "item", "item", "expr"}},
        StatementCase{"{ const { 1 }; static X: u8 = 0; unsafe fn f() {} }", K{"expr;", "item", "item"}},
        StatementCase{"{ macro_rules! m { () => {} } m!(); }", K{"item", "macro;"}},
        StatementCase{"{ 'a: loop {} 'b: { } async {}; x }", K{"expr", "expr", "expr;", "expr"}},
        StatementCase{"{ for x in y {} while c {} x }", K{"expr", "expr", "expr"}}));

TEST(Statements, ExpressionWithoutBlockNeedsSemicolon) {
    Result<ParsedBlock> b = parse_block_text("{ a b }");
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(b.error().message(), "expected `;`");
    // The error points at the token found where the semicolon should be: in "{ a b }" the `b` is
    // at column 5.
    EXPECT_EQ(b.error().span().column, 5u);
    EXPECT_FALSE(parse_block_text("{ m!(x) y }").ok());
    // A match arm whose body is not a block needs a comma before the next arm.
    EXPECT_FALSE(parse_block_text("{ match x { 0 => a 1 => b } }").ok());
}

TEST(Statements, BlockNeedsBraces) {
    // "(x)" lexes without trouble as a parenthesized group, so the refusal comes from the block
    // parser.
    Result<ParsedBlock> b = parse_block_text("(x)");
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(b.error().message(), "expected curly braces");
}

TEST(Statements, NoStructLiteralInConditions) {
    Result<ParsedExpression> e = parse_expr_text("if x == S { a } else { b }");
    ASSERT_TRUE(e.ok()) << e.error().message();
    const ExprIf& i = std::get<ExprIf>(e.value().kind);
    // The condition must stop at `S`. Read as a struct literal, `S { a }` would take the braces
    // that are the body of the `if`.
    EXPECT_EQ(shape(*i.cond), "(== x S)");
    // The scrutinee ends at `S`, so `{ a: 1 }` is read as the match body, where it is no valid
    // arm. Parentheses lift the restriction, as the next case shows.
    ASSERT_TRUE(parse_expr_text("match S { a: 1 }.a { _ => {} }").ok() == false);
    ASSERT_TRUE(parse_expr_text("match (S { a: 1 }).a { _ => {} }").ok());
    Result<ParsedExpression> f = parse_expr_text("for i in 0.. { }");
    ASSERT_TRUE(f.ok()) << f.error().message();
    // The brace after `0..` opens the loop body and is not taken as the range's end, so the end
    // stays empty.
    EXPECT_EQ(shape(*std::get<ExprForLoop>(f.value().kind).expr), "(.. 0 _)");
}

// ---------------------------------------------------------------------------
// Copies and walks

class IdentLog : public VisitorMut {
public:
    // Names are kept in the order of the visits and with repeats, so a node that is visited twice
    // or out of order changes the list.
    std::vector<std::string> idents;
    void visit_ident(Ident& id) override { idents.push_back(id.text); }
};

TEST(Walk, VisitsIdentifiersInSourceOrderButNotMacroBodies) {
    Result<ParsedBlock> b = parse_block_text(
        "{ let (p, q): T = a.f::<U>(b); 'l: loop { break 'l; } S { x, y: z }; m!(hidden); c.0; |w: V| w; }");
    ASSERT_TRUE(b.ok()) << b.error().message();
    IdentLog log;
    log.visit_block(b.value());
    // Labels are logged without their quote, once for the loop and once for the `break`. The
    // shorthand field `x` counts once although it is both field and value, `c.0` adds only `c`,
    // and for the macro its name `m` is logged but not `hidden`.
    EXPECT_EQ(log.idents, (std::vector<std::string>{"p", "q", "T", "a", "f", "U", "b", "l", "l", "S", "x", "y",
                                                    "z", "m", "c", "w", "V", "w"}));
}

class Renamer : public VisitorMut {
public:
    void visit_ident(Ident& id) override {
        // The whole name has to match, so other identifiers stay as they are.
        if (id.text == "x") id.text = "renamed";
    }
};

TEST(Walk, CopiesAreIndependent) {
    Result<ParsedExpression> e = parse_expr_text("match x { Some(x) => async move { x + 1 }, _ => x }");
    ASSERT_TRUE(e.ok());
    ParsedExpression copy = e.value();
    // The copy is changed in four places: the scrutinee, the pattern, inside the `async` block and
    // in the last arm. Had the copy shared any of these nodes with the original, the original's
    // text would change too.
    Renamer r;
    r.visit_expression(copy);
    EXPECT_EQ(to_source(to_tokens(e.value())), "match x { Some(x) => async move { x + 1 }, _ => x }");
    EXPECT_EQ(to_source(to_tokens(copy)),
              "match renamed { Some(renamed) => async move { renamed + 1 }, _ => renamed }");
    // Makes sure syntax_equal can tell trees apart, as the round trip checks rely on it only for
    // equal ones.
    EXPECT_FALSE(syntax_equal(copy, e.value()));
}

// ---------------------------------------------------------------------------
// Random token soup: never a crash; whatever parses prints back its tokens.

std::string random_soup(std::mt19937& rng, int depth) {
    // The list holds no brackets. They come only in matching pairs from the branch below, so the
    // soup does not fail merely for unbalanced delimiters.
    static const char* words[] = {"a", "b", "1", "0.1", "\"s\"", "_", "self", "S", "if", "else", "match",
                                  "let", "loop", "while", "for", "in", "move", "async", "return", "break",
                                  "continue", "as", "u8", "'a", "'a:", "unsafe", "const", "mut", "raw", "m!",
                                  "+", "-", "*", "/", "!", "&", "|", "&&", "||", "<<", "==", "<", ">", "=",
                                  "+=", "..", "..=", ".", ",", ";", ":", "::", "=>", "->", "?", "#", ".0.1"};
    std::string out;
    uint32_t n = rng() % 12;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t r = rng() % 64;
        // A group is chosen for 6 of the 64 values, two for each kind of bracket. The depth test
        // ends the recursion: groups open at depths 0 to 3, so at most four levels lie inside the
        // caller's braces.
        if (depth < 4 && r < 6) {
            const char* open[] = {"(", "[", "{"};
            const char* close[] = {")", "]", "}"};
            // `r` is drawn before the recursive call and used for both ends, so the closing
            // bracket matches the opening one whatever the inner call draws.
            out += std::string(" ") + open[r % 3] + random_soup(rng, depth + 1) + close[r % 3];
        } else {
            // The leading space keeps neighbouring words apart, so that `+` followed by `=` is not
            // read as `+=`.
            out += std::string(" ") + words[rng() % (sizeof(words) / sizeof(words[0]))];
        }
    }
    return out;
}

TEST(Robustness, ParsesRandomTokenSoup) {
    // The fixed seed and the plain `%` give the same inputs on each run and platform, so a failure
    // can be repeated.
    std::mt19937 rng(12345);
    size_t parsed = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string src = "{" + random_soup(rng, 0) + "}";
        Result<TokenStream> tokens = lex(src);
        if (!tokens.ok()) continue;
        Result<ParsedBlock> b =
            parse_whole<ParsedBlock>(tokens.value(), [](ParseStream& s) { return parse_block(s); });
        // Being refused is a valid outcome for random input. Such a round only shows that the
        // parser returned normally.
        if (!b.ok()) continue;
        ++parsed;
        EXPECT_TRUE(equal_ignoring_spans(to_tokens(b.value()), tokens.value())) << src;
    }
    // Keeps the test from passing without checking anything: should the parser refuse nearly all
    // inputs, the comparison above would hardly ever run.
    EXPECT_GT(parsed, 50u);
}

// ---------------------------------------------------------------------------
// Nesting

std::string repeat(std::string_view s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

TEST(Nesting, TooDeepIsAnError) {
    // Far beyond what the parser accepts, and deep enough that one call frame per level could
    // overflow the stack.
    const size_t n = 100000;
    struct Case {
        std::string src;
    };
    // Each input gets deep in its own way: brackets, blocks, prefix operators, right-nested
    // assignments and closures, and `else if` chains. The `.f()` and `+ x` chains could be read in
    // a loop, but their trees still nest once per link, so they have to be limited as well.
    std::vector<std::string> inputs = {
        repeat("(", n) + "1" + repeat(")", n),
        repeat("[", n) + repeat("]", n),
        "{" + repeat("{", n) + repeat("}", n) + "}",
        repeat("-", n) + "1",
        repeat("&", n) + "x",
        repeat("a = ", n) + "b",
        repeat("|x| ", n) + "x",
        "x" + repeat(".f()", n),
        "x" + repeat(" + x", n),
        repeat("if a { 1 } else ", n) + "{ 2 }",
        "f(" + repeat("async { ", n) + repeat("}", n) + ")",
    };
    for (const std::string& src : inputs) {
        // The source goes through lex_ok, so the lexer must accept this depth and the error has to
        // come from the parser.
        Result<ParsedExpression> e = parse_expr_text(src);
        // The sources are hundreds of thousands of characters long, so failure messages show only
        // their start.
        ASSERT_FALSE(e.ok()) << src.substr(0, 40);
        EXPECT_EQ(e.error().message(), "nesting is too deep to parse") << src.substr(0, 40);
    }
}

TEST(Nesting, DeepTreesWithinTheLimitPrintCopyWalkAndDrop) {
    // Together with the test above this brackets the depth limit: a chain of 800 calls must parse
    // and one of 100000 must not. Lowering the limit below one of these depths makes the test
    // fail.
    std::vector<std::string> inputs = {
        repeat("(", 200) + "1" + repeat(")", 200),
        "{" + repeat("{", 60) + repeat("}", 60) + "}",
        "x" + repeat(".f()", 800),
        "x" + repeat(" + x", 800),
        repeat("-", 200) + "1",
    };
    for (const std::string& src : inputs) {
        TokenStream tokens = lex_ok(src);
        Result<ParsedExpression> e =
            parse_whole<ParsedExpression>(tokens, [](ParseStream& s) { return parse_expression(s); });
        ASSERT_TRUE(e.ok()) << src.substr(0, 40) << ": " << e.error().message();
        ParsedExpression copy = e.value();
        IdentLog log;
        log.visit_expression(copy);
        // The copy is printed, not the original, so a copy that lost a level would show. Both
        // trees are destroyed at the end of each round, which puts their destructors through the
        // same depth.
        EXPECT_TRUE(equal_ignoring_spans(to_tokens(copy), tokens));
    }
}

}  // namespace
}  // namespace qv
