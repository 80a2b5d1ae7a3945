// Expressions.
//
// Expression      → OuterAttribute* ( ExpressionWithoutBlock | ExpressionWithBlock )
// operand         → prefix* atom postfix*
// binary levels   → the precedence table below, climbed by parse_expression_rest
#include <string_view>

#include "syntax/literal.h"
#include "syntax/tree_expr_detail.h"
#include "syntax/tree_types_detail.h"

namespace qv {

using namespace expr_detail;

// ---------------------------------------------------------------------------
// Token helpers

namespace expr_detail {

// Compares a single character and ignores what is joined to it, so `|` also matches at the start
// of `||`. That is what lets a joined operator be taken apart one character at a time.
bool peek_char(const ParseStream& s, char ch) {
    const Punct* p = s.cursor().punct();
    return p && p->ch == ch;
}

// On a mismatch the stream has not moved, so the error points at the token that was found. On
// success exactly one character is consumed, even when another one is joined to it.
Result<Punct> parse_char(ParseStream& s, char ch) {
    Cursor c = s.cursor();
    const Punct* p = c.punct();
    if (!p || p->ch != ch) return s.error_without_prefix(std::string("expected `") + ch + "`");
    Punct out = *p;
    s.advance_to(c.next());
    return out;
}

// Takes one character off a joined operator: on `&&x` it consumes the first `&` and leaves `&x`.
// Callers that have already peeked the character dereference the result without a check.
std::optional<Punct> parse_optional_char(ParseStream& s, char ch) {
    if (!peek_char(s, ch)) return std::nullopt;
    Cursor c = s.cursor();
    Punct out = *c.punct();
    s.advance_to(c.next());
    return out;
}

// The second test keeps a path separator from being taken for a type or field colon: `x: T`
// matches, `x::T` does not.
bool peek_lone_colon(const ParseStream& s) { return s.peek_punct(":") && !s.peek_punct("::"); }

bool peek_lone_eq(const ParseStream& s) {
    return s.peek_punct("=") && !s.peek_punct("==") && !s.peek_punct("=>");
}

// A lifetime arrives as a `'` character followed by an identifier, so a label is three steps of
// lookahead: `'`, the name, then a colon that does not begin `::`. A bare `'a`, as in `break 'a`,
// is therefore not a label.
bool peek_label(const ParseStream& s) {
    Cursor c = s.cursor();
    if (!c.is_punct("'")) return false;
    c = c.next();
    if (!c.ident()) return false;
    c = c.next();
    return c.is_punct(":") && !c.is_punct("::");
}

// Tells whether the next tokens start an expression that can end a statement or match arm without
// a separator. The answer has to agree with is_block_like, which judges the finished node; `async`
// blocks are left out of both. A brace-delimited macro counts there too, but callers test for it
// separately with peek_macro_call or its delimiter.
bool peek_block_like_start(const ParseStream& s) {
    Cursor c = s.cursor();
    if (c.group() && c.group()->delimiter == Delimiter::Brace) return true;
    if (peek_label(s)) return true;
    const Ident* id = c.ident();
    if (!id) return false;
    const std::string& w = id->text;
    if (w == "if" || w == "match" || w == "loop" || w == "while") return true;
    if (w == "for") return !c.next().is_punct("<");  // `for<'a> |x| ..` is a closure
    // These words also begin things that are not blocks, such as `unsafe fn` or `const X`, so a
    // brace must come directly after them.
    if (w == "unsafe" || w == "const" || w == "try") {
        const Group* g = c.next().group();
        return g && g->delimiter == Delimiter::Brace;
    }
    return false;
}

}  // namespace expr_detail

namespace {

// Puts a node into an expression that has no attributes yet. Attributes are added later by
// prepend_attributes, once the whole operand is known.
ParsedExpression make_expr(auto kind) {
    ParsedExpression e;
    e.kind = std::move(kind);
    return e;
}

// Keeps source order: with `attrs` holding [a, b] and the expression already holding [c], the
// result is [a, b, c]. An empty `attrs` leaves the expression as it was.
void prepend_attributes(ParsedExpression& e, std::vector<ParsedAttribute> attrs) {
    if (attrs.empty()) return;
    for (ParsedAttribute& a : e.attributes) attrs.push_back(std::move(a));
    e.attributes = std::move(attrs);
}

// The next token, an identifier the caller has peeked.
Ident take_ident(ParseStream& s) {
    Cursor c = s.cursor();
    Ident id = *c.ident();
    s.advance_to(c.next());
    return id;
}

// Absence of the word is not an error and consumes nothing, which suits modifiers such as `mut`,
// `async` and `move`.
std::optional<Ident> parse_optional_keyword(ParseStream& s, std::string_view word) {
    if (!s.peek_keyword(word)) return std::nullopt;
    return take_ident(s);
}

// Long left-deep chains (`a + b + c ...`, `x.f().g()...`) do not recurse while
// parsing, but their trees are as deep as they are long; every few links
// count as one nesting level.
class ChainDepth {
public:
    // One object covers one loop of apply_postfix or climb. The levels it takes stay taken while
    // later operands of the same chain are parsed, so a long chain and the nesting inside it draw
    // on the same limit.
    explicit ChainDepth(ParseStream& s) : s_(s) {}
    // Gives back exactly the levels taken, also when the loop leaves early through QV_TRY. Without
    // this a failed or finished chain would use up nesting for the rest of the stream.
    ~ChainDepth() {
        for (uint32_t i = 0; i < entered_; ++i) s_.leave_nesting();
    }
    // A copy would give the same levels back twice.
    ChainDepth(const ChainDepth&) = delete;
    ChainDepth& operator=(const ChainDepth&) = delete;

    // The first three links are free and the fourth takes a level, so a chain of 10 links takes 2
    // levels, at links 4 and 8. A level is counted in `entered_` after enter_nesting succeeds, so
    // a refused one is not given back. Callers add the link before they build its node, so the
    // limit stops the tree from growing.
    Status add_link() {
        if (++links_ % kLinksPerLevel != 0) return ok_status();
        QV_TRY(s_.enter_nesting());
        ++entered_;
        return ok_status();
    }

private:
    static constexpr uint32_t kLinksPerLevel = 4;
    ParseStream& s_;
    uint32_t links_ = 0;
    uint32_t entered_ = 0;
};

// ---------------------------------------------------------------------------
// The precedence table

enum class Prec : uint8_t {
    // Lowest value, used in two ways: as the `base` that lets all operators through, and as the
    // precedence of "no operator". Because the second equals the first, climb has to test for
    // PeekedOp::None as well as compare precedences.
    Any,
    Assign,   // = += -= ... (right to left)
    Range,    // .. ..=
    Or,       // ||
    And,      // &&
    Compare,  // == != < > <= >=
    BitOr,
    BitXor,
    BitAnd,
    Shift,
    Sum,
    Product,
    // Tightest of the binary levels. Prefix and postfix operators need no entry, since
    // parse_operand has already applied them: `-x as u8` is `(-x) as u8`.
    Cast,
};

// Links the spelling of an operator to its node kind and level. A new operator must be placed
// before any shorter one that is a prefix of it, because the first match wins.
struct BinaryOpInfo {
    std::string_view text;
    BinaryOp op;
    Prec prec;
};

// Longest first, so that `<<=` is not read as `<<` or `<`.
constexpr BinaryOpInfo kBinaryOps[] = {
    {"<<=", BinaryOp::ShlAssign, Prec::Assign},   {">>=", BinaryOp::ShrAssign, Prec::Assign},
    {"&&", BinaryOp::And, Prec::And},             {"||", BinaryOp::Or, Prec::Or},
    {"<<", BinaryOp::Shl, Prec::Shift},           {">>", BinaryOp::Shr, Prec::Shift},
    {"==", BinaryOp::Eq, Prec::Compare},          {"!=", BinaryOp::Ne, Prec::Compare},
    {"<=", BinaryOp::Le, Prec::Compare},          {">=", BinaryOp::Ge, Prec::Compare},
    {"+=", BinaryOp::AddAssign, Prec::Assign},    {"-=", BinaryOp::SubAssign, Prec::Assign},
    {"*=", BinaryOp::MulAssign, Prec::Assign},    {"/=", BinaryOp::DivAssign, Prec::Assign},
    {"%=", BinaryOp::RemAssign, Prec::Assign},    {"^=", BinaryOp::BitXorAssign, Prec::Assign},
    {"&=", BinaryOp::BitAndAssign, Prec::Assign}, {"|=", BinaryOp::BitOrAssign, Prec::Assign},
    {"+", BinaryOp::Add, Prec::Sum},              {"-", BinaryOp::Sub, Prec::Sum},
    {"*", BinaryOp::Mul, Prec::Product},          {"/", BinaryOp::Div, Prec::Product},
    {"%", BinaryOp::Rem, Prec::Product},          {"^", BinaryOp::BitXor, Prec::BitXor},
    {"&", BinaryOp::BitAnd, Prec::BitAnd},        {"|", BinaryOp::BitOr, Prec::BitOr},
    {"<", BinaryOp::Lt, Prec::Compare},           {">", BinaryOp::Gt, Prec::Compare},
};

// What peek_operator found, without consuming it. `info` is set for Binary alone, and the default
// value means that no operator follows. `text` is used again to consume the same characters that
// were matched.
struct PeekedOp {
    enum Kind : uint8_t { None, Binary, Assign, Range, Cast } kind = None;
    const BinaryOpInfo* info = nullptr;
    std::string_view text;
    Prec prec = Prec::Any;
};

// Decides by spelling alone and moves nothing, so it may be called repeatedly at the same place,
// as climb and parse_binary_rhs do.
PeekedOp peek_operator(const ParseStream& s) {
    Cursor c = s.cursor();
    // `as` is an identifier token, so it must be tested before the next line gives up on anything
    // that is not punctuation.
    if (c.is_ident("as")) return {PeekedOp::Cast, nullptr, "as", Prec::Cast};
    if (!c.punct()) return {};
    // These end an expression but begin with characters that would match an operator below: `=>`
    // would be read as `=`, `->` as `-`, and `...` as `..`. The first one is what stops a match
    // guard in front of its arrow.
    if (c.is_punct("=>") || c.is_punct("->") || c.is_punct("...")) return {};
    // The longer spelling goes first, since `..` also matches the start of `..=`.
    if (c.is_punct("..=")) return {PeekedOp::Range, nullptr, "..=", Prec::Range};
    if (c.is_punct("..")) return {PeekedOp::Range, nullptr, "..", Prec::Range};
    for (const BinaryOpInfo& op : kBinaryOps) {
        if (c.is_punct(op.text)) return {PeekedOp::Binary, &op, op.text, op.prec};
    }
    // Tested after the table so that `==` has already been taken. It is kept out of the table
    // because it builds an ExprAssign, while `+=` and its kind build an ExprBinary.
    if (c.is_punct("=")) return {PeekedOp::Assign, nullptr, "=", Prec::Assign};
    return {};
}

// Looks at the outermost node alone. In `(a < b) < c` the left side is an ExprParen, so the
// parentheses make the chain acceptable to apply_binary.
bool is_compare(const ParsedExpression& e) {
    const ExprBinary* b = std::get_if<ExprBinary>(&e.kind);
    if (!b) return false;
    switch (b->op) {
        case BinaryOp::Eq: case BinaryOp::Ne: case BinaryOp::Lt:
        case BinaryOp::Le: case BinaryOp::Gt: case BinaryOp::Ge: return true;
        default: return false;
    }
}

// ---------------------------------------------------------------------------
// Where an operand can start

bool can_begin_expression(const ParseStream& s, bool allow_struct) {
    Cursor c = s.cursor();
    const TokenTree* t = c.token_tree();
    if (!t) return false;
    // Parentheses, brackets and invisible groups begin an operand in either mode; a brace does so
    // just where it cannot be the body of an enclosing `if`, `while`, `for` or `match`.
    if (const Group* g = t->group()) return g->delimiter != Delimiter::Brace || allow_struct;
    if (t->literal()) return true;
    if (const Ident* id = t->ident()) {
        const std::string& w = id->text;
        // Words that are not keywords can start a path. Keywords need the list below, which keeps
        // words like `else`, `in` and `as` from being taken as an operand.
        if (!is_keyword(w)) return true;
        static constexpr std::string_view kExpressionKeywords[] = {
            "self", "Self", "super", "crate", "true", "false", "if",  "match", "loop",  "while", "for",
            "unsafe", "async", "move", "return", "break", "continue", "let", "box", "yield", "const",
            "static", "try", "_"};
        for (std::string_view k : kExpressionKeywords) {
            if (w == k) return true;
        }
        return false;
    }
    const Punct* p = t->punct();
    switch (p->ch) {
        // In order: negation, not, dereference, borrow, closure, qualified path, label and
        // attribute.
        case '-': case '!': case '*': case '&': case '|': case '<': case '\'': case '#': return true;
        // A single dot is a postfix operator and cannot start an operand, while `..` starts a
        // prefix range such as `..n`.
        case '.': return c.is_punct("..");
        case ':': return c.is_punct("::");
        default: return false;
    }
}

// ---------------------------------------------------------------------------
// Stack use: the functions on the recursion paths keep few node-sized locals;
// each node kind is built in a function of its own and attached to the
// expression being built in place (`wrap`), so that a nesting level costs
// little stack also in unoptimised and sanitizer builds. The builders are
// kept out of line (`noinline`): inlined into the dispatching functions,
// their locals would widen every frame of the recursion.

Result<ParsedExpression> parse_expr(ParseStream& s, bool allow_struct);
Result<ParsedExpression> parse_operand(ParseStream& s, bool allow_struct, std::vector<ParsedAttribute> attrs);
Result<ParsedExpression> parse_atom(ParseStream& s, bool allow_struct, bool check_group);
Status apply_postfix(ParseStream& s, ParsedExpression& e);
Status climb(ParseStream& s, ParsedExpression& lhs, bool allow_struct, Prec base);

// Replaces `e` by `node`, which holds (a box of) the old `e`.
template <class Node>
void wrap(ParsedExpression& e, Node&& node) {
    // The attributes travelled with the old expression into the node, so the outer one starts
    // without any. In `#[a] x + y` the attribute stays on `x` and the sum has none.
    e.attributes.clear();
    e.kind = std::forward<Node>(node);
}

// Turns a failed expression result into a Status. The result must hold an error, so callers test
// ok() first.
Status error_of(Result<ParsedExpression>&& r) { return std::move(r).take_error(); }

// An operand followed by the binary operators of precedence `base` and up.
// (Every recursion of the expression parser passes through parse_operand,
// parse_block, parse_if or an assignment, which take the nesting guard.)
Result<ParsedExpression> parse_binary_operand(ParseStream& s, bool allow_struct, Prec base) {
    // The operand arrives with its prefix and postfix operators applied, and climb then grows it
    // in place. `base` bounds what is absorbed: with Prec::Or, `a || b = c` yields `a || b` and
    // leaves `= c` to the caller.
    Result<ParsedExpression> e = parse_operand(s, allow_struct, {});
    if (!e.ok()) return e;
    Status st = climb(s, e.value(), allow_struct, base);
    if (!st.ok()) return std::move(st).take_error();
    return e;
}

// A false `allow_struct` means that a brace after a path belongs to someone else: in `if x { }` it
// opens the body and is not a struct literal `x { }`. The flag is passed down through operands and
// right-hand sides, and goes back to true inside delimiters, where nothing is ambiguous.
Result<ParsedExpression> parse_expr(ParseStream& s, bool allow_struct) {
    return parse_binary_operand(s, allow_struct, Prec::Any);
}

// Reads to the end of a delimited group. An empty group gives an empty list, and a trailing comma
// is kept as a separator with no item after it. In `(,)` the loop asks for an expression first and
// fails at the comma.
Status parse_comma_list(ParseStream& in, Punctuated<ParsedExpression>& out) {
    while (!in.at_end()) {
        Result<ParsedExpression> e = parse_expr(in, true);
        if (!e.ok()) return error_of(std::move(e));
        out.push(std::move(e).value());
        // Without this a last item with no comma after it would fail in parse_punct.
        if (in.at_end()) break;
        QV_TRY_ASSIGN(PunctToken comma, in.parse_punct(","));
        out.push_separator(comma);
    }
    return ok_status();
}

// ---------------------------------------------------------------------------
// Binary operators, casts, ranges, assignments

[[gnu::noinline]] Status apply_cast(ParseStream& s, ParsedExpression& lhs) {
    ExprCast cast;
    QV_TRY_ASSIGN(cast.as_token, s.parse_keyword("as"));
    // The type is read without `+` bounds, so in `x as T + 1` the `+` is left for climb and the
    // result is `(x as T) + 1`.
    QV_TRY_ASSIGN(ParsedType type, parse_type_no_bounds(s));
    cast.type = std::move(type);
    // `lhs` is moved after everything that can fail, so an error leaves it whole. The same order
    // is used by the other functions that build on an existing operand.
    cast.expr = std::move(lhs);
    wrap(lhs, std::move(cast));
    return ok_status();
}

[[gnu::noinline]] Status apply_range(ParseStream& s, ParsedExpression& lhs, std::string_view limits, bool allow_struct) {
    ExprRange range;
    // The dereference relies on climb having just peeked this very spelling with peek_operator.
    range.limits = *s.parse_optional_punct(limits);
    // `..=` must have an end, so the parse is made regardless and reports the error itself. After
    // `..` the end is optional, and the lookahead decides between `a..b` and `a..`.
    if (limits == "..=" || can_begin_expression(s, allow_struct)) {
        Result<ParsedExpression> end = parse_binary_operand(s, allow_struct, Prec::Or);
        if (!end.ok()) return error_of(std::move(end));
        range.end = Box<ParsedExpression>(std::move(end).value());
    }
    range.start = Box<ParsedExpression>(std::move(lhs));
    wrap(lhs, std::move(range));
    return ok_status();
}

// The right side of `=` and `op=`: right to left, so it recurses.
[[gnu::noinline]] Result<ParsedExpression> parse_assign_rhs(ParseStream& s, bool allow_struct) {
    // Each `=` in `a = b = c = d` is a real level of recursion and not a loop step, so it takes a
    // full nesting level.
    NestingGuard g(s);
    if (!g.ok()) return g.error();
    // The base is the level of assignment itself, not the one above it, so the right side absorbs
    // further assignments: `a = b = c` becomes `a = (b = c)`.
    return parse_binary_operand(s, allow_struct, Prec::Assign);
}

// Handles the plain `=`. Compound forms such as `+=` go through apply_binary but share
// parse_assign_rhs, so both kinds group to the right.
[[gnu::noinline]] Status apply_assign(ParseStream& s, ParsedExpression& lhs, bool allow_struct) {
    ExprAssign assign;
    assign.eq = s.parse_optional_punct("=")->chars[0];
    Result<ParsedExpression> right = parse_assign_rhs(s, allow_struct);
    if (!right.ok()) return error_of(std::move(right));
    assign.right = std::move(right).value();
    assign.left = std::move(lhs);
    wrap(lhs, std::move(assign));
    return ok_status();
}

// The right operand of a left-to-right operator: an operand and every
// operator that binds tighter than `prec`.
[[gnu::noinline]] Result<ParsedExpression> parse_binary_rhs(ParseStream& s, Prec prec, bool allow_struct) {
    Result<ParsedExpression> right = parse_operand(s, allow_struct, {});
    // From here `right` is grown in place by climb, one tighter level at a time.
    if (!right.ok()) return right;
    for (;;) {
        Prec next = peek_operator(s).prec;
        // Equal precedence stops here, which makes operators group to the left: for `a - b - c`
        // the right operand is just `b`, and the caller's loop then builds `(a - b) - c`. The
        // absence of an operator has the lowest value, so it stops here too.
        if (next <= prec) break;
        NestingGuard g(s);
        if (!g.ok()) return g.error();
        // The base is the level just seen, so climb returns when the level drops and the loop
        // looks again. For `a < b * c + d` the right side starts as `b`, climbs at Product to `b *
        // c`, then at Sum to `(b * c) + d`, and all of it goes to the right of `<`.
        Status st = climb(s, right.value(), allow_struct, next);
        if (!st.ok()) return std::move(st).take_error();
    }
    return right;
}

// The right side is parsed before `lhs` is moved into the node. Whichever helper is chosen settles
// the grouping: right to left for compound assignment, left to right for all other entries of the
// table.
[[gnu::noinline]] Status apply_binary(ParseStream& s, ParsedExpression& lhs, const PeekedOp& op, bool allow_struct) {
    // Checked before the operator is consumed, so the error stands at the second comparison. In `a
    // < b == c` the left side is already `a < b` when `==` is seen.
    if (op.prec == Prec::Compare && is_compare(lhs)) {
        return s.error_without_prefix("comparison operators cannot be chained");
    }
    ExprBinary bin;
    bin.op = op.info->op;
    bin.op_token = *s.parse_optional_punct(op.text);
    Result<ParsedExpression> right =
        op.prec == Prec::Assign ? parse_assign_rhs(s, allow_struct) : parse_binary_rhs(s, op.prec, allow_struct);
    if (!right.ok()) return error_of(std::move(right));
    bin.right = std::move(right).value();
    bin.left = std::move(lhs);
    wrap(lhs, std::move(bin));
    return ok_status();
}

// Folds operators onto `lhs` from left to right until one looser than `base` appears. For `a + b *
// c` it sees `+`, has parse_binary_rhs return `b * c`, and leaves `a + (b * c)` in `lhs`. On
// failure the stream may have moved, and the caller drops the expression.
Status climb(ParseStream& s, ParsedExpression& lhs, bool allow_struct, Prec base) {
    ChainDepth chain(s);
    // Remembers that the step just taken was a range. It is reset by any other operator, so `a..b
    // = c` goes on as an assignment.
    bool lhs_is_range = false;
    for (;;) {
        PeekedOp op = peek_operator(s);
        // The test for None is needed beside the comparison: with base Any, "no operator" has the
        // same precedence and would otherwise loop on.
        if (op.kind == PeekedOp::None || op.prec < base) break;
        if (op.kind == PeekedOp::Range && lhs_is_range) break;  // `a..b..c` does not chain
        QV_TRY(chain.add_link());
        lhs_is_range = op.kind == PeekedOp::Range;
        switch (op.kind) {
            case PeekedOp::Cast: QV_TRY(apply_cast(s, lhs)); break;
            case PeekedOp::Range: QV_TRY(apply_range(s, lhs, op.text, allow_struct)); break;
            case PeekedOp::Assign: QV_TRY(apply_assign(s, lhs, allow_struct)); break;
            case PeekedOp::Binary: QV_TRY(apply_binary(s, lhs, op, allow_struct)); break;
            case PeekedOp::None: break;
        }
    }
    return ok_status();
}

// ---------------------------------------------------------------------------
// Prefix operators

[[gnu::noinline]] Result<ParsedExpression> parse_raw_addr(ParseStream& s, Punct ampersand, bool allow_struct) {
    ExprRawAddr raw;
    raw.ampersand = ampersand;
    raw.raw_token = take_ident(s);
    raw.mutability = take_ident(s);
    Result<ParsedExpression> inner = parse_operand(s, allow_struct, {});
    if (!inner.ok()) return inner;
    raw.expr = std::move(inner).value();
    return make_expr(std::move(raw));
}

// `&x`, `&mut x`, `&raw const x`; `&&x` is two borrows, one `&` each.
[[gnu::noinline]] Result<ParsedExpression> parse_borrow(ParseStream& s, bool allow_struct) {
    Punct ampersand = *parse_optional_char(s, '&');
    Cursor c = s.cursor();
    // `raw` is an ordinary name unless `const` or `mut` follows: `&raw.len` borrows a field of a
    // variable called `raw`.
    if (c.is_ident("raw") && (c.next().is_ident("const") || c.next().is_ident("mut"))) {
        return parse_raw_addr(s, ampersand, allow_struct);
    }
    ExprReference ref;
    ref.ampersand = ampersand;
    ref.mutability = parse_optional_keyword(s, "mut");
    // The recursion goes to parse_operand and not to parse_expr, so a borrow binds tighter than
    // any binary operator: `&a + b` is `(&a) + b`. Postfix operators bind tighter still: `&a.b` is
    // `&(a.b)`.
    Result<ParsedExpression> inner = parse_operand(s, allow_struct, {});
    if (!inner.ok()) return inner;
    ref.expr = std::move(inner).value();
    return make_expr(std::move(ref));
}

// Expects `*`, `!` or `-` next, as checked by parse_operand_kind; any character other than the
// first two is recorded as negation.
[[gnu::noinline]] Result<ParsedExpression> parse_unary(ParseStream& s, bool allow_struct) {
    ExprUnary un;
    un.op_token = *s.cursor().punct();
    un.op = un.op_token.ch == '*' ? UnaryOp::Deref : un.op_token.ch == '!' ? UnaryOp::Not : UnaryOp::Neg;
    // One character is consumed, so `!!x` comes back here through parse_operand and gives two
    // nested nodes.
    s.advance_to(s.cursor().next());
    Result<ParsedExpression> inner = parse_operand(s, allow_struct, {});
    if (!inner.ok()) return inner;
    un.expr = std::move(inner).value();
    return make_expr(std::move(un));
}

[[gnu::noinline]] Result<ParsedExpression> parse_box(ParseStream& s, bool allow_struct) {
    ExprBox bx;
    bx.box_token = take_ident(s);
    Result<ParsedExpression> inner = parse_operand(s, allow_struct, {});
    if (!inner.ok()) return inner;
    bx.expr = std::move(inner).value();
    return make_expr(std::move(bx));
}

// `box` works as a prefix operator when the token after it can start an operand. Otherwise the
// word is passed on to parse_primary. The lookahead runs on a fork, so the stream itself stays
// where it is.
bool peek_box(const ParseStream& s, bool allow_struct) {
    Cursor c = s.cursor();
    if (!c.is_ident("box")) return false;
    ParseStream ahead = s.fork();
    ahead.advance_to(c.next());
    return can_begin_expression(ahead, allow_struct);
}

// `check_group` is true when the caller has seen an invisible group next; parse_atom then tries to
// read the group as a unit before any postfix operator is applied to it.
Result<ParsedExpression> parse_primary(ParseStream& s, bool allow_struct, bool check_group) {
    Result<ParsedExpression> e = parse_atom(s, allow_struct, check_group);
    if (!e.ok()) return e;
    Status st = apply_postfix(s, e.value());
    if (!st.ok()) return std::move(st).take_error();
    return e;
}

// The order matters. An invisible group is tested first so that a group holding `-1` is read as
// one operand and not as a minus sign in front of something.
Result<ParsedExpression> parse_operand_kind(ParseStream& s, bool allow_struct) {
    if (s.peek_invisible_group()) return parse_primary(s, allow_struct, true);
    const Punct* p = s.cursor().punct();
    if (p && p->ch == '&') return parse_borrow(s, allow_struct);
    if (p && (p->ch == '*' || p->ch == '!' || p->ch == '-')) return parse_unary(s, allow_struct);
    if (peek_box(s, allow_struct)) return parse_box(s, allow_struct);
    return parse_primary(s, allow_struct, false);
}

// New attributes go behind those already collected, which keeps source order when a caller has
// read some of them itself.
Status append_outer_attributes(ParseStream& s, std::vector<ParsedAttribute>& attrs) {
    QV_TRY_ASSIGN(std::vector<ParsedAttribute> more, parse_outer_attributes(s));
    for (ParsedAttribute& a : more) attrs.push_back(std::move(a));
    return ok_status();
}

// `#!` introduces an inner attribute, which belongs to the enclosing block and not to the next
// operand.
bool peek_outer_attribute(const ParseStream& s) { return peek_char(s, '#') && !s.cursor().next().is_punct("!"); }

// OuterAttribute* ( prefix operator operand | atom postfix* )
Result<ParsedExpression> parse_operand(ParseStream& s, bool allow_struct, std::vector<ParsedAttribute> attrs) {
    // Prefix operators, parenthesised expressions and call arguments all come back through this
    // function, so this guard bounds their depth.
    NestingGuard g(s);
    if (!g.ok()) return g.error();
    if (peek_outer_attribute(s)) QV_TRY(append_outer_attributes(s, attrs));
    Result<ParsedExpression> e = parse_operand_kind(s, allow_struct);
    // Added after the prefix and postfix operators have been applied, so `#[a] x.f()` puts the
    // attribute on the call and not on `x`.
    if (e.ok()) prepend_attributes(e.value(), std::move(attrs));
    return e;
}

// ---------------------------------------------------------------------------
// Postfix operators

// `.0`, or one half of `.0.1` (one float literal token).
Result<TupleIndex> tuple_index_from(const Literal& lit, TupleIndex::Part part, std::string_view digits) {
    // Nine digits give at most 999999999, which fits in 32 bits, so the sum below cannot overflow.
    // The empty case arises from a float such as `1.`, whose second half has no digits.
    if (digits.empty() || digits.size() > 9) return SyntaxError(lit.span, "expected tuple index");
    uint32_t value = 0;
    for (char ch : digits) {
        // Rejects forms that are valid integers but not valid indexes, such as `0u8`, `1_0` and
        // `0x1`.
        if (ch < '0' || ch > '9') return SyntaxError(lit.span, "expected tuple index");
        value = value * 10 + static_cast<uint32_t>(ch - '0');
    }
    return TupleIndex{lit, value, part};
}

// `t.0.1` reaches this function as a dot followed by the single literal `0.1`. That literal is
// split at its point into the indexes 0 and 1, giving two nested field accesses, `(t.0).1`.
[[gnu::noinline]] Status apply_tuple_index(ParseStream& s, ParsedExpression& e, Punct dot) {
    Literal token = *s.cursor().literal();
    s.advance_to(s.cursor().next());
    LiteralKind kind = literal_kind(token.text);
    if (kind == LiteralKind::Int) {
        QV_TRY_ASSIGN(TupleIndex index, tuple_index_from(token, TupleIndex::Part::Whole, token.text));
        // The ExprField is complete before wrap runs, so the old `e` has been moved into its box
        // by the time `e` is overwritten.
        wrap(e, ExprField{std::move(e), dot, Member{std::move(index)}});
        return ok_status();
    }
    size_t point = token.text.find('.');
    // A float without a point, such as `1e5`, cannot be split and is rejected along with strings
    // and other literals.
    if (kind != LiteralKind::Float || point == std::string::npos) return SyntaxError(token.span, "expected tuple index");
    std::string_view text = token.text;
    QV_TRY_ASSIGN(TupleIndex head, tuple_index_from(token, TupleIndex::Part::FloatHead, text.substr(0, point)));
    QV_TRY_ASSIGN(TupleIndex tail, tuple_index_from(token, TupleIndex::Part::FloatTail, text.substr(point + 1)));
    wrap(e, ExprField{std::move(e), dot, Member{std::move(head)}});
    // Wraps the access built on the line above. There is no dot token to record, because the
    // second dot lies inside the literal; both indexes carry the same literal and `part` tells
    // them apart.
    wrap(e, ExprField{std::move(e), std::nullopt, Member{std::move(tail)}});
    return ok_status();
}

// The dot and name have been consumed by apply_dot. Once `::` is seen, generic arguments and then
// parentheses are required, so `x.f::<T>` without a call is an error.
[[gnu::noinline]] Status apply_method_call(ParseStream& s, ParsedExpression& e, Punct dot, Ident method) {
    ExprMethodCall call;
    call.dot = dot;
    call.method = std::move(method);
    if (s.peek_punct("::")) {
        PunctToken colon2 = *s.parse_optional_punct("::");
        QV_TRY_ASSIGN(AngleBracketedArgs args, parse_generic_args(s));
        // The separator was consumed before the arguments were parsed, so it is stored into them
        // here; otherwise it would be missing from the tree.
        args.colon2 = colon2;
        call.turbofish = std::move(args);
    }
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Parenthesis));
    call.paren = g.delim;
    QV_TRY(parse_comma_list(g.content, call.args));
    call.receiver = std::move(e);
    wrap(e, std::move(call));
    return ok_status();
}

// `.await`, `.field`, `.0`, `.0.1`, `.method::<T>(args)`.
[[gnu::noinline]] Status apply_dot(ParseStream& s, ParsedExpression& e) {
    Punct dot = *parse_optional_char(s, '.');
    Cursor c = s.cursor();
    // Tested before the name is read, since parse_any_ident below would otherwise be asked to take
    // `await` as a field.
    if (c.is_ident("await")) {
        ExprAwait aw;
        aw.dot = dot;
        aw.await_token = take_ident(s);
        aw.base = std::move(e);
        wrap(e, std::move(aw));
        return ok_status();
    }
    if (c.literal()) return apply_tuple_index(s, e, dot);
    QV_TRY_ASSIGN(Ident name, s.parse_any_ident());
    // What follows the name separates a call from a field: `x.f(a)` is a method call, while
    // `(x.f)(a)` calls the value of a field and goes through apply_call.
    if (s.peek_punct("::") || s.peek_group(Delimiter::Parenthesis)) return apply_method_call(s, e, dot, std::move(name));
    wrap(e, ExprField{std::move(e), dot, Member{std::move(name)}});
    return ok_status();
}

[[gnu::noinline]] Status apply_call(ParseStream& s, ParsedExpression& e) {
    ExprCall call;
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Parenthesis));
    call.paren = g.delim;
    QV_TRY(parse_comma_list(g.content, call.args));
    call.func = std::move(e);
    wrap(e, std::move(call));
    return ok_status();
}

[[gnu::noinline]] Status apply_index(ParseStream& s, ParsedExpression& e) {
    ExprIndex index;
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Bracket));
    index.brackets = g.delim;
    // Brackets enclose the index, so struct literals are allowed even when the surrounding
    // expression forbids them. Empty brackets fail here, as an expression is required.
    Result<ParsedExpression> i = parse_expr(g.content, true);
    if (!i.ok()) return error_of(std::move(i));
    index.index = std::move(i).value();
    index.expr = std::move(e);
    wrap(e, std::move(index));
    return ok_status();
}

[[gnu::noinline]] Status apply_try(ParseStream& s, ParsedExpression& e) {
    ExprTry t;
    t.question = *parse_optional_char(s, '?');
    t.expr = std::move(e);
    wrap(e, std::move(t));
    return ok_status();
}

// Applies postfix operators in source order, each wrapping the result so far: `a.b(c)?` becomes a
// method call inside an ExprTry. It loops instead of recursing, and ChainDepth accounts for the
// depth of the resulting tree.
Status apply_postfix(ParseStream& s, ParsedExpression& e) {
    ChainDepth chain(s);
    for (;;) {
        Cursor c = s.cursor();
        Status st = ok_status();
        if (c.is_punct("?")) {
            QV_TRY(chain.add_link());
            QV_TRY(apply_try(s, e));
        } else if (c.is_punct(".") && !c.is_punct("..")) {
            QV_TRY(chain.add_link());
            QV_TRY(apply_dot(s, e));
        } else if (s.peek_group(Delimiter::Parenthesis)) {
            QV_TRY(chain.add_link());
            QV_TRY(apply_call(s, e));
        } else if (s.peek_group(Delimiter::Bracket)) {
            QV_TRY(chain.add_link());
            QV_TRY(apply_index(s, e));
        } else {
            return ok_status();
        }
    }
}

// ---------------------------------------------------------------------------
// Atoms

Result<Label> parse_label(ParseStream& s) {
    Label label;
    QV_TRY_ASSIGN(label.name, parse_lifetime(s));
    QV_TRY_ASSIGN(label.colon, parse_char(s, ':'));
    return label;
}

// The optional operand of `return`, `break` and `yield`.
Status parse_optional_operand(ParseStream& s, bool allow_struct, std::optional<Box<ParsedExpression>>& out) {
    // With nothing to parse, `out` stays empty and the stream does not move, as in `return;` or
    // `break }`. With `allow_struct` false a following brace is also left alone, so in `while
    // break { }` it becomes the loop body.
    if (!can_begin_expression(s, allow_struct)) return ok_status();
    Result<ParsedExpression> e = parse_expr(s, allow_struct);
    if (!e.ok()) return error_of(std::move(e));
    out = Box<ParsedExpression>(std::move(e).value());
    return ok_status();
}

Result<ParsedExpression> parse_block_expr(ParseStream& s, std::optional<Label> label) {
    ExprBlock e;
    e.label = std::move(label);
    QV_TRY_ASSIGN(e.block, parse_block(s));
    return make_expr(std::move(e));
}

Result<ParsedExpression> parse_if(ParseStream& s);

[[gnu::noinline]] Status parse_else(ParseStream& s, ExprIf& e) {
    ElseBranch br;
    br.else_token = take_ident(s);
    // `else if` calls parse_if again, so a chain of them is nested one inside the other in the
    // tree. That path does not pass through parse_operand, which is why parse_if takes a nesting
    // guard of its own.
    Result<ParsedExpression> inner = s.peek_keyword("if") ? parse_if(s) : parse_block_expr(s, std::nullopt);
    if (!inner.ok()) return error_of(std::move(inner));
    br.expr = std::move(inner).value();
    e.else_branch = std::move(br);
    return ok_status();
}

// IfExpression → if Conditions BlockExpression ( else ( BlockExpression | IfExpression ) )?
[[gnu::noinline]] Result<ParsedExpression> parse_if(ParseStream& s) {
    NestingGuard g(s);
    if (!g.ok()) return g.error();
    ExprIf e;
    e.if_token = take_ident(s);
    // Struct literals are off so that the brace after the condition opens the branch. `if let P =
    // a && b { }` arrives here as one expression, since parse_let leaves `&&` to climb.
    Result<ParsedExpression> cond = parse_expr(s, false);
    if (!cond.ok()) return cond;
    e.cond = std::move(cond).value();
    QV_TRY_ASSIGN(e.then_branch, parse_block(s));
    if (s.peek_keyword("else")) QV_TRY(parse_else(s, e));
    return make_expr(std::move(e));
}

// MatchArm => body ,?
[[gnu::noinline]] Status parse_match_arm(ParseStream& in, std::vector<MatchArm>& arms) {
    MatchArm arm;
    QV_TRY_ASSIGN(arm.attributes, parse_outer_attributes(in));
    QV_TRY_ASSIGN(ParsedPattern pattern, parse_pattern(in));
    arm.pattern = std::move(pattern);
    if (in.peek_keyword("if")) {
        MatchGuard guard;
        guard.if_token = take_ident(in);
        // Struct literals are allowed in a guard because it ends at `=>` and not at a brace.
        Result<ParsedExpression> cond = parse_expr(in, true);
        if (!cond.ok()) return error_of(std::move(cond));
        guard.cond = std::move(cond).value();
        arm.guard = std::move(guard);
    }
    QV_TRY_ASSIGN(arm.fat_arrow, in.parse_punct("=>"));
    // A block-like body ends the arm at its closing brace. In `0 => {} -1 => {}` the `-1` is
    // thereby left to begin the next pattern and is not subtracted from the block.
    Result<ParsedExpression> body = parse_expression_early(in, {});
    if (!body.ok()) return error_of(std::move(body));
    arm.body = std::move(body).value();
    arm.comma = parse_optional_char(in, ',');
    // The comma may be left out after the last arm or after a block-like body. `X => {}.f()` is a
    // method call and no longer block-like, so it needs one.
    if (!arm.comma && !in.at_end() && !is_block_like(*arm.body)) return in.error("expected `,`");
    arms.push_back(std::move(arm));
    return ok_status();
}

// MatchExpression → match Scrutinee { InnerAttribute* MatchArms? }
[[gnu::noinline]] Result<ParsedExpression> parse_match(ParseStream& s) {
    ExprMatch m;
    m.match_token = take_ident(s);
    // With struct literals allowed, `match x { }` would take the braces of the arms as the fields
    // of a struct `x`.
    Result<ParsedExpression> scrutinee = parse_expr(s, false);
    if (!scrutinee.ok()) return scrutinee;
    m.expr = std::move(scrutinee).value();
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Brace));
    m.braces = g.delim;
    // Inner attributes have to be read before the arms; the loop below would otherwise hand them
    // to the pattern parser.
    QV_TRY_ASSIGN(m.inner_attributes, parse_inner_attributes(g.content));
    while (!g.content.at_end()) QV_TRY(parse_match_arm(g.content, m.arms));
    return make_expr(std::move(m));
}

[[gnu::noinline]] Result<ParsedExpression> parse_loop_expr(ParseStream& s, std::optional<Label> label) {
    ExprLoop e;
    e.label = std::move(label);
    e.loop_token = take_ident(s);
    QV_TRY_ASSIGN(e.body, parse_block(s));
    return make_expr(std::move(e));
}

[[gnu::noinline]] Result<ParsedExpression> parse_while(ParseStream& s, std::optional<Label> label) {
    ExprWhile e;
    e.label = std::move(label);
    e.while_token = take_ident(s);
    Result<ParsedExpression> cond = parse_expr(s, false);
    if (!cond.ok()) return cond;
    e.cond = std::move(cond).value();
    QV_TRY_ASSIGN(e.body, parse_block(s));
    return make_expr(std::move(e));
}

[[gnu::noinline]] Result<ParsedExpression> parse_for(ParseStream& s, std::optional<Label> label) {
    ExprForLoop e;
    e.label = std::move(label);
    e.for_token = take_ident(s);
    QV_TRY_ASSIGN(ParsedPattern pattern, parse_pattern(s));
    e.pattern = std::move(pattern);
    QV_TRY_ASSIGN(e.in_token, s.parse_keyword("in"));
    // The iterator is parsed without struct literals for the same reason as a loop condition: the
    // next brace is the body.
    Result<ParsedExpression> iter = parse_expr(s, false);
    if (!iter.ok()) return iter;
    e.expr = std::move(iter).value();
    QV_TRY_ASSIGN(e.body, parse_block(s));
    return make_expr(std::move(e));
}

// LoopExpression → LoopLabel? ( loop | while | for ) ..., LabelBlockExpression.
Result<ParsedExpression> parse_loop(ParseStream& s, std::optional<Label> label) {
    if (s.peek_keyword("loop")) return parse_loop_expr(s, std::move(label));
    if (s.peek_keyword("while")) return parse_while(s, std::move(label));
    if (s.peek_keyword("for")) return parse_for(s, std::move(label));
    if (s.peek_group(Delimiter::Brace)) return parse_block_expr(s, std::move(label));
    return s.error("expected `loop`, `while`, `for` or a block after a label");
}

[[gnu::noinline]] Result<ParsedExpression> parse_labeled(ParseStream& s) {
    QV_TRY_ASSIGN(Label label, parse_label(s));
    return parse_loop(s, std::move(label));
}

[[gnu::noinline]] Status parse_closure_params(ParseStream& s, ExprClosure& cl) {
    QV_TRY_ASSIGN(cl.or1, parse_char(s, '|'));
    // A closing bar straight after a comma ends the loop here, so `|a, b,|` is accepted.
    while (!peek_char(s, '|')) {
        ClosureParam param;
        QV_TRY_ASSIGN(param.attributes, parse_outer_attributes(s));
        // A pattern with alternatives at its top level would swallow the closing bar: in `|a| b`
        // it would read `a | b`.
        QV_TRY_ASSIGN(ParsedPattern pattern, parse_pattern_no_top_alt(s));
        param.pattern = std::move(pattern);
        if (peek_lone_colon(s)) {
            param.colon = *parse_optional_char(s, ':');
            QV_TRY_ASSIGN(ParsedType type, parse_type(s));
            param.type = Box<ParsedType>(std::move(type));
        }
        cl.inputs.push(std::move(param));
        // Stops after a last parameter without a comma, which would otherwise be demanded on the
        // next line.
        if (peek_char(s, '|')) break;
        QV_TRY_ASSIGN(PunctToken comma, s.parse_punct(","));
        cl.inputs.push_separator(comma);
    }
    QV_TRY_ASSIGN(cl.or2, parse_char(s, '|'));
    return ok_status();
}

[[gnu::noinline]] Status parse_closure_output(ParseStream& s, ExprClosure& cl) {
    ReturnType output;
    output.arrow = *s.parse_optional_punct("->");
    // Without bounds the type ends where the body's block begins, and a `+` is not drawn into it.
    QV_TRY_ASSIGN(ParsedType type, parse_type_no_bounds(s));
    output.type = std::move(type);
    cl.output = std::move(output);
    return ok_status();
}

// ClosureExpression → async? move? ( || | | ClosureParameters? | )
//                     ( Expression | -> TypeNoBounds BlockExpression )
[[gnu::noinline]] Result<ParsedExpression> parse_closure(ParseStream& s, bool allow_struct) {
    // The optional parts are read in a fixed order: `for<..>`, `async`, `move`, then the
    // parameters.
    ExprClosure cl;
    if (s.peek_keyword("for")) {
        QV_TRY_ASSIGN(BoundLifetimes lifetimes, parse_for_lifetimes(s));
        cl.lifetimes = std::move(lifetimes);
    }
    cl.asyncness = parse_optional_keyword(s, "async");
    cl.capture = parse_optional_keyword(s, "move");
    if (s.peek_punct("||")) {
        // `||` is an empty parameter list here. It is split into two single bars so that both
        // spellings, `||` and `| |`, fill the same two fields.
        cl.or1 = *parse_optional_char(s, '|');
        cl.or2 = *parse_optional_char(s, '|');
    } else {
        QV_TRY(parse_closure_params(s, cl));
    }
    if (s.peek_punct("->")) QV_TRY(parse_closure_output(s, cl));
    // After a written return type the body must be a block. Without one the body is a full
    // expression and reaches as far as it can: `|x| x + 1` has the whole sum as its body.
    Result<ParsedExpression> body = cl.output ? parse_block_expr(s, std::nullopt) : parse_expr(s, allow_struct);
    if (!body.ok()) return body;
    cl.body = std::move(body).value();
    return make_expr(std::move(cl));
}

ParsedPath single_segment_path(const Ident& ident) {
    ParsedPath path;
    path.segments.push(PathSegment{ident, PathArguments{}});
    return path;
}

// StructExprField → OuterAttribute* ( IDENTIFIER | ( IDENTIFIER | TUPLE_INDEX ) : Expression )
[[gnu::noinline]] Status parse_field_value(ParseStream& in, Punctuated<FieldValue>& fields) {
    FieldValue field;
    QV_TRY_ASSIGN(field.attributes, parse_outer_attributes(in));
    Cursor c = in.cursor();
    if (const Literal* lit = c.literal()) {
        // Other literals are refused at once; tuple_index_from then rejects integers with a suffix
        // or another base.
        if (literal_kind(lit->text) != LiteralKind::Int) return in.error("expected identifier or tuple index");
        QV_TRY_ASSIGN(TupleIndex index, tuple_index_from(*lit, TupleIndex::Part::Whole, lit->text));
        in.advance_to(c.next());
        field.member = Member{std::move(index)};
    } else {
        QV_TRY_ASSIGN(Ident name, in.parse_any_ident());
        field.member = Member{std::move(name)};
    }
    if (peek_lone_colon(in)) {
        field.colon = *parse_optional_char(in, ':');
        Result<ParsedExpression> value = parse_expr(in, true);
        if (!value.ok()) return error_of(std::move(value));
        field.expr = std::move(value).value();
    } else if (const Ident* name = std::get_if<Ident>(&field.member.kind)) {
        // `S { x }` and `S { x: x }` get the same member and the same value expression, so the
        // flag is what keeps the two apart.
        field.shorthand = true;
        field.expr = make_expr(ExprPath{std::nullopt, single_segment_path(*name)});
    } else {
        // A tuple index has no short form, since `0` does not name a variable: `S { 0 }` is an
        // error and `S { 0: a }` is not.
        return in.error_without_prefix("expected `:`");
    }
    fields.push(std::move(field));
    return ok_status();
}

// StructBase → .. Expression  (or a bare `..`)
[[gnu::noinline]] Status parse_struct_rest(ParseStream& in, ExprStruct& st) {
    StructRest rest;
    rest.dots = *in.parse_optional_punct("..");
    // `S { a, .. }` has no base expression, which is recorded as a rest without a base.
    if (!in.at_end()) {
        Result<ParsedExpression> base = parse_expr(in, true);
        if (!base.ok()) return error_of(std::move(base));
        rest.base = Box<ParsedExpression>(std::move(base).value());
    }
    st.rest = std::move(rest);
    // The rest must come last, so even a trailing comma after `..base` is refused.
    if (!in.at_end()) return in.error("expected `}`");
    return ok_status();
}

// StructExpression → PathInExpression { ( StructExprFields | StructBase )? }
[[gnu::noinline]] Result<ParsedExpression> parse_struct(ParseStream& s, ParsedTypePath path) {
    ExprStruct st;
    st.qself = std::move(path.qself);
    st.path = std::move(path.path);
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Brace));
    st.braces = g.delim;
    ParseStream& in = g.content;
    while (!in.at_end()) {
        if (in.peek_punct("..")) {
            QV_TRY(parse_struct_rest(in, st));
            break;
        }
        QV_TRY(parse_field_value(in, st.fields));
        if (in.at_end()) break;
        QV_TRY_ASSIGN(PunctToken comma, in.parse_punct(","));
        st.fields.push_separator(comma);
    }
    return make_expr(std::move(st));
}

// Used to rule out a macro call: a path with generic arguments, such as `a::<T>`, is not treated
// as the name of one.
bool path_has_arguments(const ParsedPath& path) {
    for (const PathSegment& seg : path.segments.items) {
        if (!seg.arguments.is_none()) return true;
    }
    return false;
}

// Both the `!` and a visible group are required, so `a != b` and `a ! b` do not look like a macro
// call.
bool peek_bang_group(const ParseStream& s) {
    Cursor c = s.cursor();
    if (!c.is_punct("!")) return false;
    const Group* g = c.next().group();
    return g && g->delimiter != Delimiter::None;
}

[[gnu::noinline]] Result<ParsedExpression> parse_macro_expr(ParseStream& s, ParsedPath path) {
    QV_TRY_ASSIGN(ParsedMacroCall mac, parse_macro_call_after_path(s, std::move(path)));
    return make_expr(ExprMacro{std::move(mac)});
}

// PathExpression, StructExpression or MacroInvocation.
[[gnu::noinline]] Result<ParsedExpression> parse_path_start(ParseStream& s, bool allow_struct) {
    QV_TRY_ASSIGN(ParsedTypePath p, parse_qualified_path(s, PathStyle::Expression));
    if (!p.qself && !path_has_arguments(p.path) && peek_bang_group(s)) return parse_macro_expr(s, std::move(p.path));
    // With struct literals off the brace is not touched, and the path alone is returned: in `if x
    // { }` this gives `x`.
    if (allow_struct && s.peek_group(Delimiter::Brace)) return parse_struct(s, std::move(p));
    return make_expr(ExprPath{std::move(p.qself), std::move(p.path)});
}

// Starts right after the first element, so each round reads a comma before it reads an element,
// and the separators stay aligned with the items.
[[gnu::noinline]] Status parse_tuple_rest(ParseStream& in, ExprTuple& tuple) {
    while (!in.at_end()) {
        QV_TRY_ASSIGN(PunctToken comma, in.parse_punct(","));
        tuple.elems.push_separator(comma);
        if (in.at_end()) break;
        Result<ParsedExpression> e = parse_expr(in, true);
        if (!e.ok()) return error_of(std::move(e));
        tuple.elems.push(std::move(e).value());
    }
    return ok_status();
}

// GroupedExpression → ( Expression )      TupleExpression → ( TupleElements? )
[[gnu::noinline]] Result<ParsedExpression> parse_paren_or_tuple(ParseStream& s) {
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Parenthesis));
    if (g.content.at_end()) return make_expr(ExprTuple{g.delim, {}});
    Result<ParsedExpression> first = parse_expr(g.content, true);
    if (!first.ok()) return first;
    if (g.content.at_end()) return make_expr(ExprParen{g.delim, std::move(first).value()});
    ExprTuple tuple{g.delim, {}};
    tuple.elems.push(std::move(first).value());
    QV_TRY(parse_tuple_rest(g.content, tuple));
    return make_expr(std::move(tuple));
}

[[gnu::noinline]] Status parse_array_rest(ParseStream& in, ExprArray& array) {
    while (!in.at_end()) {
        QV_TRY_ASSIGN(PunctToken comma, in.parse_punct(","));
        array.elems.push_separator(comma);
        if (in.at_end()) break;
        Result<ParsedExpression> e = parse_expr(in, true);
        if (!e.ok()) return error_of(std::move(e));
        array.elems.push(std::move(e).value());
    }
    return ok_status();
}

// `in` stands at the `;` that parse_array has peeked, and `first` is the element before it.
// Exactly one length expression may follow, so `[x; n, m]` fails at the comma.
[[gnu::noinline]] Result<ParsedExpression> parse_repeat(ParseStream& in, DelimSpans brackets, ParsedExpression first) {
    ExprRepeat rep;
    rep.brackets = brackets;
    rep.semi = *parse_optional_char(in, ';');
    Result<ParsedExpression> len = parse_expr(in, true);
    if (!len.ok()) return len;
    if (!in.at_end()) return in.error("expected `]`");
    rep.expr = std::move(first);
    rep.len = std::move(len).value();
    return make_expr(std::move(rep));
}

// ArrayExpression → [ ( Expression ( , Expression )* ,? | Expression ; Expression )? ]
[[gnu::noinline]] Result<ParsedExpression> parse_array(ParseStream& s) {
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Bracket));
    if (g.content.at_end()) return make_expr(ExprArray{g.delim, {}});
    Result<ParsedExpression> first = parse_expr(g.content, true);
    if (!first.ok()) return first;
    // The first element has to be parsed before the two array forms can be told apart, hence the
    // hand-over of an already built expression.
    if (peek_char(g.content, ';')) return parse_repeat(g.content, g.delim, std::move(first).value());
    ExprArray array{g.delim, {}};
    array.elems.push(std::move(first).value());
    QV_TRY(parse_array_rest(g.content, array));
    return make_expr(std::move(array));
}

// Takes a cursor and not a stream so that callers can test a place beyond the next word without a
// fork.
bool brace_follows(Cursor c) {
    const Group* g = c.group();
    return g && g->delimiter == Delimiter::Brace;
}

// The range without a start, handled as an atom because no left operand exists. As in apply_range,
// the end takes operators from `||` upward and may be missing after `..` but not after `..=`.
[[gnu::noinline]] Result<ParsedExpression> parse_prefix_range(ParseStream& s, bool allow_struct) {
    ExprRange range;
    bool inclusive = s.peek_punct("..=");
    range.limits = *s.parse_optional_punct(inclusive ? "..=" : "..");
    if (inclusive || can_begin_expression(s, allow_struct)) {
        Result<ParsedExpression> end = parse_binary_operand(s, allow_struct, Prec::Or);
        if (!end.ok()) return end;
        range.end = Box<ParsedExpression>(std::move(end).value());
    }
    return make_expr(std::move(range));
}

[[gnu::noinline]] Result<ParsedExpression> parse_literal_atom(ParseStream& s) {
    Cursor c = s.cursor();
    // `true` and `false` are identifier tokens, so the node stores either a literal or an
    // identifier. The callers have made sure that one of the two is present.
    ParsedExpression e = c.literal() ? make_expr(ExprLit{*c.literal()}) : make_expr(ExprLit{*c.ident()});
    s.advance_to(c.next());
    return e;
}

[[gnu::noinline]] Result<ParsedExpression> parse_keyword_block(ParseStream& s, std::string_view word) {
    Ident token = take_ident(s);
    QV_TRY_ASSIGN(ParsedBlock block, parse_block(s));
    if (word == "unsafe") return make_expr(ExprUnsafe{std::move(token), std::move(block)});
    if (word == "const") return make_expr(ExprConst{std::move(token), std::move(block)});
    // Reached for `try`, the one word left among those the caller passes in.
    return make_expr(ExprTryBlock{std::move(token), std::move(block)});
}

[[gnu::noinline]] Result<ParsedExpression> parse_async_block(ParseStream& s) {
    ParsedAsyncBlock block;
    block.async_token = take_ident(s);
    block.move_token = parse_optional_keyword(s, "move");
    QV_TRY_ASSIGN(block.block, parse_block(s));
    return make_expr(ExprAsync{std::move(block)});
}

[[gnu::noinline]] Result<ParsedExpression> parse_return(ParseStream& s, bool allow_struct) {
    ExprReturn e;
    e.return_token = take_ident(s);
    QV_TRY(parse_optional_operand(s, allow_struct, e.expr));
    return make_expr(std::move(e));
}

[[gnu::noinline]] Result<ParsedExpression> parse_yield(ParseStream& s, bool allow_struct) {
    ExprYield e;
    e.yield_token = take_ident(s);
    QV_TRY(parse_optional_operand(s, allow_struct, e.expr));
    return make_expr(std::move(e));
}

[[gnu::noinline]] Result<ParsedExpression> parse_break(ParseStream& s, bool allow_struct) {
    ExprBreak e;
    e.break_token = take_ident(s);
    // The label is read before the value. Tested the other way round, the `'` would count as the
    // start of an operand.
    if (peek_lifetime(s)) {
        QV_TRY_ASSIGN(Lifetime label, parse_lifetime(s));
        e.label = std::move(label);
    }
    QV_TRY(parse_optional_operand(s, allow_struct, e.expr));
    return make_expr(std::move(e));
}

[[gnu::noinline]] Result<ParsedExpression> parse_continue(ParseStream& s) {
    ExprContinue e;
    e.continue_token = take_ident(s);
    if (peek_lifetime(s)) {
        QV_TRY_ASSIGN(Lifetime label, parse_lifetime(s));
        e.label = std::move(label);
    }
    return make_expr(std::move(e));
}

[[gnu::noinline]] Result<ParsedExpression> parse_let(ParseStream& s, bool allow_struct) {
    ExprLet e;
    e.let_token = take_ident(s);
    QV_TRY_ASSIGN(ParsedPattern pattern, parse_pattern(s));
    e.pattern = std::move(pattern);
    QV_TRY_ASSIGN(e.eq, parse_char(s, '='));
    // The base keeps `&&` and `||` out of the value: `let P = a && b` is parsed as `(let P = a) &&
    // b`, which is what lets conditions be chained. Comparisons and tighter operators still belong
    // to the value, as in `let P = a == b`.
    Result<ParsedExpression> value = parse_binary_operand(s, allow_struct, Prec::Compare);
    if (!value.ok()) return value;
    e.expr = std::move(value).value();
    return make_expr(std::move(e));
}

[[gnu::noinline]] Result<ParsedExpression> parse_infer(ParseStream& s) { return make_expr(ExprInfer{take_ident(s)}); }

// Every atom but an invisible group.
Result<ParsedExpression> parse_bare_atom(ParseStream& s, bool allow_struct) {
    Cursor c = s.cursor();
    if (c.literal()) return parse_literal_atom(s);
    if (const Group* g = c.group()) {
        switch (g->delimiter) {
            case Delimiter::Parenthesis: return parse_paren_or_tuple(s);
            case Delimiter::Bracket: return parse_array(s);
            case Delimiter::Brace: return parse_block_expr(s, std::nullopt);
            case Delimiter::None: break;
        }
    }
    // Must come before the identifier tests, since a label starts with the punctuation character
    // `'`.
    if (peek_label(s)) return parse_labeled(s);
    if (c.is_punct("..")) return parse_prefix_range(s, allow_struct);
    // Matches `||` as well, so closures without parameters also go this way.
    if (c.is_punct("|")) return parse_closure(s, allow_struct);
    if (c.is_punct("::") || c.is_punct("<")) return parse_path_start(s, allow_struct);
    const Ident* id = c.ident();
    if (!id) return s.error("expected an expression");
    const std::string& w = id->text;
    if (w == "true" || w == "false") return parse_literal_atom(s);
    if (w == "_") return parse_infer(s);
    if (w == "if") return parse_if(s);
    if (w == "match") return parse_match(s);
    if (w == "loop" || w == "while") return parse_loop(s, std::nullopt);
    // `for<'a> |x| ..` is a closure with bound lifetimes, and any other `for` is a loop.
    if (w == "for") return c.next().is_punct("<") ? parse_closure(s, allow_struct) : parse_loop(s, std::nullopt);
    // Without a brace these words fall through to the end, where keywords are rejected.
    if ((w == "unsafe" || w == "const" || w == "try") && brace_follows(c.next())) return parse_keyword_block(s, w);
    if (w == "async") {
        Cursor after = c.next();
        // Steps over `move` so that `async move { }` is seen as a block and `async move |x| ..` as
        // a closure.
        if (after.is_ident("move")) after = after.next();
        return brace_follows(after) ? parse_async_block(s) : parse_closure(s, allow_struct);
    }
    if (w == "move") return parse_closure(s, allow_struct);
    if (w == "return") return parse_return(s, allow_struct);
    if (w == "yield") return parse_yield(s, allow_struct);
    if (w == "break") return parse_break(s, allow_struct);
    if (w == "continue") return parse_continue(s);
    if (w == "let") return parse_let(s, allow_struct);
    if (!is_keyword(w) || w == "self" || w == "Self" || w == "super" || w == "crate") {
        return parse_path_start(s, allow_struct);
    }
    return s.error("expected an expression");
}

// An invisible group that holds one whole expression is an ExprGroup;
// otherwise its tokens are read as if they stood bare.
[[gnu::noinline]] Result<ParsedExpression> parse_group_atom(ParseStream& s, bool allow_struct) {
    // The attempt is made on a fork, so `s` still stands before the group if the attempt is given
    // up.
    ParseStream ahead = s.fork();
    Result<GroupStream> g = ahead.parse_invisible_group();
    if (!g.ok()) return std::move(g).take_error();
    Result<ParsedExpression> inner = parse_expr(g.value().content, true);
    // Both conditions are needed: a group holding `a b` parses `a` without error but leaves `b`
    // behind, so it is not one whole expression.
    if (!inner.ok() || !g.value().content.at_end()) return parse_bare_atom(s, allow_struct);
    // Committing after the check moves the stream past the group in one step.
    s.advance_to(ahead);
    // Keeping the group as a node preserves its grouping: if it holds `a + b` and `* 2` follows,
    // the product applies to the whole sum.
    return make_expr(ExprGroup{g.value().delim, std::move(inner).value()});
}

Result<ParsedExpression> parse_atom(ParseStream& s, bool allow_struct, bool check_group) {
    if (check_group && s.peek_invisible_group()) return parse_group_atom(s, allow_struct);
    return parse_bare_atom(s, allow_struct);
}

// `path!` with a simple path and a delimited group next: the group's delimiter.
std::optional<Delimiter> peek_macro_delimiter(const ParseStream& s) {
    Cursor c = s.cursor();
    if (!c.is_punct("::")) {
        const Ident* id = c.ident();
        if (!id) return std::nullopt;
        const std::string& w = id->text;
        // Cheap rejection before the fork below. Path keywords may start a macro path, as in
        // `crate::m!`, but words such as `if` or `return` may not.
        if (is_keyword(w) && w != "self" && w != "Self" && w != "super" && w != "crate") return std::nullopt;
    }
    // The path has to be parsed to find its end, and the fork keeps this a pure lookahead. A
    // failed path parse means "no macro" and is not reported.
    ParseStream ahead = s.fork();
    if (!parse_path(ahead, PathStyle::Mod).ok() || !peek_bang_group(ahead)) return std::nullopt;
    return ahead.cursor().next().group()->delimiter;
}

[[gnu::noinline]] Result<ParsedExpression> parse_macro_atom(ParseStream& s) {
    QV_TRY_ASSIGN(ParsedMacroCall mac, parse_macro_call(s));
    return make_expr(ExprMacro{std::move(mac)});
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared with the statement parser

namespace expr_detail {

// True for all three visible delimiters. Callers that care about braces, as parse_expression_early
// does, look at the delimiter itself.
bool peek_macro_call(const ParseStream& s) { return peek_macro_delimiter(s).has_value(); }

Result<ParsedMacroCall> parse_macro_call(ParseStream& s) {
    QV_TRY_ASSIGN(ParsedPath path, parse_path(s, PathStyle::Mod));
    return parse_macro_call_after_path(s, std::move(path));
}

// Continues an expression whose first operand the caller has already built. Postfix operators go
// first because they bind tighter than the binary ones that climb adds.
Result<ParsedExpression> parse_expression_after_operand(ParseStream& s, ParsedExpression lhs) {
    QV_TRY(apply_postfix(s, lhs));
    QV_TRY(climb(s, lhs, true, Prec::Any));
    return lhs;
}

// Parses an expression in a place where a block-like one may stand without a separator. `if a {} -
// 1` returns just the `if` and leaves `- 1` to the caller, while `a - 1` is read in full.
Result<ParsedExpression> parse_expression_early(ParseStream& s, std::vector<ParsedAttribute> attributes) {
    NestingGuard g(s);
    if (!g.ok()) return g.error();
    if (peek_outer_attribute(s)) QV_TRY(append_outer_attributes(s, attributes));
    bool block_like = false;
    if (!s.peek_invisible_group()) {
        // A brace-delimited macro such as `m!{}` ends like a block, whereas `m!()` and `m![]` are
        // ordinary operands. Without a macro the optional is empty and compares unequal to Brace.
        block_like = peek_block_like_start(s) || peek_macro_delimiter(s) == Delimiter::Brace;
    }
    if (!block_like) {
        Result<ParsedExpression> e = parse_operand(s, true, std::move(attributes));
        if (!e.ok()) return e;
        QV_TRY(climb(s, e.value(), true, Prec::Any));
        return e;
    }
    // Finds out which of the two tests above succeeded. Invisible groups were excluded earlier, so
    // parse_atom need not check for one.
    Result<ParsedExpression> e = peek_block_like_start(s) ? parse_atom(s, true, false) : parse_macro_atom(s);
    if (!e.ok()) return e;
    prepend_attributes(e.value(), std::move(attributes));
    Cursor c = s.cursor();
    // A dot or `?` shows that the block is the start of a longer expression, as in `match x {}.f()
    // + 1`, which is then read to its end. Parentheses, brackets and binary operators do not have
    // this effect: in `{} (a)` the parentheses start something new.
    if ((c.is_punct(".") && !c.is_punct("..")) || c.is_punct("?")) {
        QV_TRY(apply_postfix(s, e.value()));
        QV_TRY(climb(s, e.value(), true, Prec::Any));
    }
    return e;
}

}  // namespace expr_detail

// ---------------------------------------------------------------------------
// Entry points

Result<ParsedExpression> parse_expression(ParseStream& s) { return parse_expr(s, true); }

// For places where a brace after the expression belongs to the caller. Struct literals can still
// be written there inside parentheses.
Result<ParsedExpression> parse_expression_no_struct(ParseStream& s) { return parse_expr(s, false); }

// Accepts a literal, `true` or `false`, optionally with a minus sign in front. No postfix or
// binary operators are read, so what follows the literal is left to the caller.
Result<ParsedExpression> parse_literal_expression(ParseStream& s) {
    Cursor c = s.cursor();
    if (c.is_punct("-")) {
        ExprUnary neg;
        neg.op = UnaryOp::Neg;
        neg.op_token = *parse_optional_char(s, '-');
        QV_TRY_ASSIGN(ParsedExpression lit, parse_literal_expression(s));
        // Allows a single minus sign: for `--1` the inner call returns a negation, which is
        // refused here.
        if (std::holds_alternative<ExprUnary>(lit.kind)) return s.error("expected literal");
        neg.expr = std::move(lit);
        return make_expr(std::move(neg));
    }
    if (const Literal* lit = c.literal()) {
        ParsedExpression e = make_expr(ExprLit{*lit});
        s.advance_to(c.next());
        return e;
    }
    if (c.is_ident("true") || c.is_ident("false")) return make_expr(ExprLit{take_ident(s)});
    return s.error("expected literal");
}

Result<ParsedExpression> parse_block_expression(ParseStream& s) { return parse_block_expr(s, std::nullopt); }

bool peek_expression_start(const ParseStream& s) { return can_begin_expression(s, true); }

// Judges the finished node, so `{}.f()` is not block-like although it starts with a brace.
// parse_match_arm relies on this to decide whether a comma is required.
bool is_block_like(const ParsedExpression& e) {
    return std::visit(
        [](const auto& k) -> bool {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, ExprBlock> || std::is_same_v<K, ExprUnsafe> ||
                          std::is_same_v<K, ExprConst> || std::is_same_v<K, ExprTryBlock> ||
                          std::is_same_v<K, ExprIf> || std::is_same_v<K, ExprMatch> ||
                          std::is_same_v<K, ExprLoop> || std::is_same_v<K, ExprWhile> ||
                          std::is_same_v<K, ExprForLoop>) {
                return true;
            } else if constexpr (std::is_same_v<K, ExprMacro>) {
                // The delimiter decides, in line with the lookahead in parse_expression_early.
                return k.mac.delimited().delimiter == Delimiter::Brace;
            } else if constexpr (std::is_same_v<K, ExprGroup>) {
                // An invisible group does not show in the source, so the expression inside it
                // gives the answer.
                return is_block_like(*k.expr);
            } else {
                return false;
            }
        },
        e.kind);
}

}  // namespace qv
