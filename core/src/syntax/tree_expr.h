// Syntax tree of expressions, statements and blocks. Each node is a plain value
// with a parse function and a print function; the default walks live next to
// them (tree_expr_walk.cpp).
//
// Expressions are parsed by precedence climbing over one table of binary
// operators (tree_expr.cpp), with the precedence and associativity of the
// Rust Reference, strongest first:
//
//   paths, literals, blocks, ...          atoms
//   method calls, fields, calls, index, ?  postfix, left to right
//   unary - ! * & &mut &raw               prefix
//   as                                    left to right
//   * / %                                 left to right
//   + -                                   left to right
//   << >>                                 left to right
//   &                                     left to right
//   ^                                     left to right
//   |                                     left to right
//   == != < > <= >=                       no chaining ("comparison operators cannot be chained")
//   &&                                    left to right
//   ||                                    left to right
//   .. ..=                                no chaining
//   = += -= ...                           right to left
//   return break closures                 take a whole expression
//
// Tokens are kept as they were read, so printing a node appends exactly the
// tokens of its source. Two places need care:
// - `&&x` is two borrows; each holds one of the two `&` tokens.
// - `x.0.1` arrives as `x`, `.`, `0.1` (one float literal). It is read as two
//   field accesses: the inner one holds the whole literal (TupleIndex part
//   FloatHead, index 0), the outer one has no dot and its member (part
//   FloatTail, index 1) prints nothing.
//
// Depth: every recursive parse function takes a NestingGuard; long left-deep
// chains (`a + b + c ...`, `x.a().b()...`) also count against the limit, one
// level per few links, so that every tree that parses can be printed, walked,
// copied and destroyed by plain recursion without exhausting the stack.
//
// Shorthand struct fields (`S { a }`) keep the path expression `a` as their
// value and print it once, without the member; walks visit that expression
// (not the member), as struct patterns do with their shorthand fields.
//
// Invisible groups (from `$e:expr` and other macro fragments): one that holds a
// whole expression is an ExprGroup, an atom, and prints its group back. Any
// other invisible group is looked through: an item (`$i:item`) or a let
// statement (`$s:stmt`) in a block, or a block (`$b:block`) where a block
// stands, is read from the group's tokens, and the group itself is not kept.
//
// Attributes on expressions: outer attributes in front of an operand belong
// to the prefix or postfix expression that follows (`#[a] x.f()` holds them on
// the method call), as the compiler reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "syntax/tree_types.h"

namespace qv {

struct ParsedExpression;
struct ParsedStatement;

// `{ #![inner] statements }`.
struct ParsedBlock {
    DelimSpans braces;
    std::vector<ParsedAttribute> inner_attributes;
    std::vector<ParsedStatement> statements;
};

// `async { .. }`, `async move { .. }`. Its attributes are those of the
// ParsedExpression that holds it.
struct ParsedAsyncBlock {
    Ident async_token;
    std::optional<Ident> move_token;
    ParsedBlock block;
};

// `'a:` in front of a loop or block.
struct Label {
    Lifetime name;
    Punct colon;
};

// A tuple index member: `0` of `x.0`; see the header comment for `x.0.1`.
struct TupleIndex {
    enum class Part : uint8_t { Whole, FloatHead, FloatTail };
    Literal token;
    uint32_t index = 0;
    Part part = Part::Whole;
};

// The member of a field access or struct literal field: a name or an index.
struct Member {
    std::variant<Ident, TupleIndex> kind;
};

// ---------------------------------------------------------------------------
// Expressions

// `[a, b, c]`.
struct ExprArray {
    DelimSpans brackets;
    Punctuated<ParsedExpression> elems;
};

// `[expr; len]`.
struct ExprRepeat {
    DelimSpans brackets;
    Box<ParsedExpression> expr;
    Punct semi;
    Box<ParsedExpression> len;
};

// `a = b`.
struct ExprAssign {
    Box<ParsedExpression> left;
    Punct eq;
    Box<ParsedExpression> right;
};

// `async { .. }`, `async move { .. }`.
struct ExprAsync {
    ParsedAsyncBlock block;
};

// `fut.await`.
struct ExprAwait {
    Box<ParsedExpression> base;
    Punct dot;
    Ident await_token;
};

enum class BinaryOp : uint8_t {
    Add, Sub, Mul, Div, Rem,
    And, Or,                       // `&&`, `||`
    BitXor, BitAnd, BitOr, Shl, Shr,
    Eq, Lt, Le, Ne, Ge, Gt,
    AddAssign, SubAssign, MulAssign, DivAssign, RemAssign,
    BitXorAssign, BitAndAssign, BitOrAssign, ShlAssign, ShrAssign,
};

// `a + b`, `a && b`, `a += b` (compound assignment is a binary expression;
// plain `=` is ExprAssign). `op_token` holds the operator's one to three
// characters as read.
struct ExprBinary {
    Box<ParsedExpression> left;
    BinaryOp op = BinaryOp::Add;
    PunctToken op_token;
    Box<ParsedExpression> right;
};

// `{ .. }`, `'a: { .. }`.
struct ExprBlock {
    std::optional<Label> label;
    ParsedBlock block;
};

// `box expr` (unstable box syntax, common in older standard library code).
struct ExprBox {
    Ident box_token;
    Box<ParsedExpression> expr;
};

// `break`, `break 'a`, `break value`, `break 'a value`.
struct ExprBreak {
    Ident break_token;
    std::optional<Lifetime> label;
    std::optional<Box<ParsedExpression>> expr;
};

// `f(a, b)`.
struct ExprCall {
    Box<ParsedExpression> func;
    DelimSpans paren;
    Punctuated<ParsedExpression> args;
};

// `x as T`.
struct ExprCast {
    Box<ParsedExpression> expr;
    Ident as_token;
    Box<ParsedType> type;
};

// A closure parameter: `x`, `x: T`, `(a, b): (u8, u8)`, `#[attr] mut x`.
struct ClosureParam {
    std::vector<ParsedAttribute> attributes;
    Box<ParsedPattern> pattern;
    std::optional<Punct> colon;
    std::optional<Box<ParsedType>> type;
};

// `|a, b| a + b`, `move || x`, `async move |x| ..`, `|x| -> T { .. }`.
// `or1`/`or2` are the two `|` tokens (for `||` its two characters); with a
// return type the body is a block expression.
struct ExprClosure {
    std::optional<BoundLifetimes> lifetimes;  // `for<'a>` (unstable binder)
    std::optional<Ident> asyncness;
    std::optional<Ident> capture;             // `move`
    Punct or1;
    Punctuated<ClosureParam> inputs;
    Punct or2;
    std::optional<ReturnType> output;
    Box<ParsedExpression> body;
};

// `const { .. }` (inline const).
struct ExprConst {
    Ident const_token;
    ParsedBlock block;
};

// `continue`, `continue 'a`.
struct ExprContinue {
    Ident continue_token;
    std::optional<Lifetime> label;
};

// `x.field`, `x.0`; `dot` is absent for the second half of `x.0.1`.
struct ExprField {
    Box<ParsedExpression> base;
    std::optional<Punct> dot;
    Member member;
};

// `'a: for pat in expr { .. }`.
struct ExprForLoop {
    std::optional<Label> label;
    Ident for_token;
    Box<ParsedPattern> pattern;
    Ident in_token;
    Box<ParsedExpression> expr;
    ParsedBlock body;
};

// An invisible group holding an expression (a `$e:expr` fragment); an atom.
struct ExprGroup {
    DelimSpans group;
    Box<ParsedExpression> expr;
};

// `else { .. }` or `else if ..`: `expr` is an ExprBlock or an ExprIf.
struct ElseBranch {
    Ident else_token;
    Box<ParsedExpression> expr;
};

// `if cond { .. } else ..`; the condition may be a let chain
// (`let A = b && c && let D = e`: `&&` binaries over ExprLet operands).
struct ExprIf {
    Ident if_token;
    Box<ParsedExpression> cond;
    ParsedBlock then_branch;
    std::optional<ElseBranch> else_branch;
};

// `a[i]`.
struct ExprIndex {
    Box<ParsedExpression> expr;
    DelimSpans brackets;
    Box<ParsedExpression> index;
};

// `_` (in destructuring assignments).
struct ExprInfer {
    Ident underscore;
};

// `let pat = expr` in an `if`/`while` condition or a match guard.
struct ExprLet {
    Ident let_token;
    Box<ParsedPattern> pattern;
    Punct eq;
    Box<ParsedExpression> expr;
};

// A literal token (strings, C strings, chars, bytes, numbers), or `true` /
// `false` (identifier tokens).
struct ExprLit {
    std::variant<Literal, Ident> token;
};

// `'a: loop { .. }`.
struct ExprLoop {
    std::optional<Label> label;
    Ident loop_token;
    ParsedBlock body;
};

// `m!(..)`, `m![..]`, `m!{..}` in expression position.
struct ExprMacro {
    ParsedMacroCall mac;
};

// `if cond` after a match arm's pattern (`if let` chains allowed).
struct MatchGuard {
    Ident if_token;
    Box<ParsedExpression> cond;
};

// `#[attr] pat if guard => body,`. The comma may be left out after a
// block-like body and after the last arm.
struct MatchArm {
    std::vector<ParsedAttribute> attributes;
    Box<ParsedPattern> pattern;
    std::optional<MatchGuard> guard;
    PunctToken fat_arrow;
    Box<ParsedExpression> body;
    std::optional<Punct> comma;
};

// `match x { #![inner] arms }`.
struct ExprMatch {
    Ident match_token;
    Box<ParsedExpression> expr;
    DelimSpans braces;
    std::vector<ParsedAttribute> inner_attributes;
    std::vector<MatchArm> arms;
};

// `x.method::<T>(a, b)`; `turbofish` keeps its `::` in `colon2`.
struct ExprMethodCall {
    Box<ParsedExpression> receiver;
    Punct dot;
    Ident method;
    std::optional<AngleBracketedArgs> turbofish;
    DelimSpans paren;
    Punctuated<ParsedExpression> args;
};

// `(expr)`.
struct ExprParen {
    DelimSpans paren;
    Box<ParsedExpression> expr;
};

// `a::b::<T>::c`, `<T as Tr>::f`, `self`.
struct ExprPath {
    std::optional<QSelf> qself;
    ParsedPath path;
};

// `a..b`, `a..`, `..b`, `..`, `a..=b`, `..=b`; `limits` is `..` or `..=`.
struct ExprRange {
    std::optional<Box<ParsedExpression>> start;
    PunctToken limits;
    std::optional<Box<ParsedExpression>> end;
};

// `&raw const x`, `&raw mut x`; `mutability` is the `const` or `mut`.
struct ExprRawAddr {
    Punct ampersand;
    Ident raw_token;
    Ident mutability;
    Box<ParsedExpression> expr;
};

// `&x`, `&mut x`.
struct ExprReference {
    Punct ampersand;
    std::optional<Ident> mutability;
    Box<ParsedExpression> expr;
};

// `return`, `return x`.
struct ExprReturn {
    Ident return_token;
    std::optional<Box<ParsedExpression>> expr;
};

// A field of a struct literal: `a: expr`, `0: expr`, or the shorthand `a`
// (no colon; `expr` is the path expression `a`, printed once).
struct FieldValue {
    std::vector<ParsedAttribute> attributes;
    Member member;
    std::optional<Punct> colon;
    Box<ParsedExpression> expr;
    bool shorthand = false;
};

// `..base`, or a bare `..` at the end of a struct literal.
struct StructRest {
    PunctToken dots;
    std::optional<Box<ParsedExpression>> base;
};

// `S { a, b: 1, ..base }`, `<T as Tr>::Assoc { .. }`.
struct ExprStruct {
    std::optional<QSelf> qself;
    ParsedPath path;
    DelimSpans braces;
    Punctuated<FieldValue> fields;
    std::optional<StructRest> rest;
};

// `expr?`.
struct ExprTry {
    Box<ParsedExpression> expr;
    Punct question;
};

// `try { .. }` (unstable try blocks, used in compiler code).
struct ExprTryBlock {
    Ident try_token;
    ParsedBlock block;
};

// `()`, `(a,)`, `(a, b)`.
struct ExprTuple {
    DelimSpans paren;
    Punctuated<ParsedExpression> elems;
};

enum class UnaryOp : uint8_t { Deref, Not, Neg };

// `*x`, `!x`, `-x`.
struct ExprUnary {
    UnaryOp op = UnaryOp::Neg;
    Punct op_token;
    Box<ParsedExpression> expr;
};

// `unsafe { .. }`.
struct ExprUnsafe {
    Ident unsafe_token;
    ParsedBlock block;
};

// `'a: while cond { .. }` (let chains allowed in the condition).
struct ExprWhile {
    std::optional<Label> label;
    Ident while_token;
    Box<ParsedExpression> cond;
    ParsedBlock body;
};

// `yield`, `yield x` (unstable coroutines).
struct ExprYield {
    Ident yield_token;
    std::optional<Box<ParsedExpression>> expr;
};

struct ParsedExpression {
    std::vector<ParsedAttribute> attributes;
    std::variant<ExprArray, ExprRepeat, ExprAssign, ExprAsync, ExprAwait, ExprBinary, ExprBlock, ExprBox, ExprBreak,
                 ExprCall, ExprCast, ExprClosure, ExprConst, ExprContinue, ExprField, ExprForLoop, ExprGroup, ExprIf,
                 ExprIndex, ExprInfer, ExprLet, ExprLit, ExprLoop, ExprMacro, ExprMatch, ExprMethodCall, ExprParen,
                 ExprPath, ExprRange, ExprRawAddr, ExprReference, ExprReturn, ExprStruct, ExprTry, ExprTryBlock,
                 ExprTuple, ExprUnary, ExprUnsafe, ExprWhile, ExprYield>
        kind;
};

// ---------------------------------------------------------------------------
// Statements

// `else { .. }` of a let-else.
struct LocalElse {
    Ident else_token;
    ParsedBlock block;
};

// `= expr` of a let, with its optional `else` block.
struct LocalInit {
    Punct eq;
    Box<ParsedExpression> expr;
    std::optional<LocalElse> diverge;
};

// `#[attr] let pat: T = init else { .. };`
struct StmtLocal {
    std::vector<ParsedAttribute> attributes;
    Ident let_token;
    Box<ParsedPattern> pattern;
    std::optional<Punct> colon;
    std::optional<Box<ParsedType>> type;
    std::optional<LocalInit> init;
    Punct semi;
};

// An item in a block (its attributes and visibility are the item's).
struct StmtItem {
    Box<ParsedItem> item;
};

// An expression statement, or the block's tail expression (no `;`). A
// block-like expression (`if`, `match`, `loop`, `while`, `for`, blocks,
// `unsafe`/`const`/`try` blocks) at the start of a statement ends it and needs
// no `;`: `match x {} - 1` is two statements.
struct StmtExpr {
    ParsedExpression expr;
    std::optional<Punct> semi;
};

// A macro invocation in statement position followed by `;` (`m!(..);`,
// `m![..];`) or written with braces (`m! { .. }`, `;` optional). `m!(..)`
// without `;` at the end of a block, or followed by an operator or a method
// call, is an expression statement holding an ExprMacro.
struct StmtMacro {
    std::vector<ParsedAttribute> attributes;
    ParsedMacroCall mac;
    std::optional<Punct> semi;
};

// A lone `;`.
struct StmtEmpty {
    Punct semi;
};

struct ParsedStatement {
    std::variant<StmtLocal, StmtItem, StmtExpr, StmtMacro, StmtEmpty> kind;
};

// ---------------------------------------------------------------------------
// Parsing

// An expression (struct literals allowed).
Result<ParsedExpression> parse_expression(ParseStream& s);
// An expression without a struct literal at its top level: the conditions of
// `if` and `while`, the scrutinee of `match`, the iterator of `for`
// (`if x == S {}` does not read `S {}` as a struct literal).
Result<ParsedExpression> parse_expression_no_struct(ParseStream& s);
// `{ inner attributes, statements }`; "expected curly braces" without braces.
Result<ParsedBlock> parse_block(ParseStream& s);
// One statement of a block.
Result<ParsedStatement> parse_statement(ParseStream& s);

// Small entry points for the parts of the tree that hold expressions:
// a literal expression, `-` in front allowed (`1`, `-1`, `"s"`, `b'a'`, `true`),
// for literal patterns, range pattern bounds and const generic arguments.
Result<ParsedExpression> parse_literal_expression(ParseStream& s);
// `{ .. }` as an ExprBlock (const generic arguments `{ N + 1 }`).
Result<ParsedExpression> parse_block_expression(ParseStream& s);
// Whether an expression can start at the next token.
bool peek_expression_start(const ParseStream& s);

// Whether the expression is block-like (ends a statement without `;`).
bool is_block_like(const ParsedExpression& e);

// ---------------------------------------------------------------------------
// Printing: appends exactly the tokens that were read.

void print(const ParsedExpression& node, TokenStream& out);
void print(const ParsedStatement& node, TokenStream& out);
void print(const ParsedBlock& node, TokenStream& out);
void print(const ParsedAsyncBlock& node, TokenStream& out);
void print(const Label& node, TokenStream& out);
void print(const Member& node, TokenStream& out);
void print(const ClosureParam& node, TokenStream& out);
void print(const FieldValue& node, TokenStream& out);
void print(const MatchArm& node, TokenStream& out);

// ---------------------------------------------------------------------------
// Walking: walk_expression, walk_statement and walk_block are declared in
// tree_fwd.h. An async block has no hook of its own:

void walk_async_block(VisitorMut& v, ParsedAsyncBlock& node);

}  // namespace qv
