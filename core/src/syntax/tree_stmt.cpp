// Statements and blocks.
//
// BlockExpression → { InnerAttribute* Statements? }
// Statement       → ; | Item | LetStatement | ExpressionStatement | OuterAttribute* MacroInvocationSemi
#include "syntax/tree_expr_detail.h"
#include "syntax/tree_items.h"

namespace qv {

using namespace expr_detail;

namespace {

// ExpressionStatement → ExpressionWithoutBlock ; | ExpressionWithBlock ;?
// (the last statement of a block may leave out the `;`: the block's value).
[[gnu::noinline]] Result<ParsedStatement> finish_expression_statement(ParseStream& s, ParsedExpression e) {
    // The expression is moved into the node before the optional `;` is looked for, so the check
    // below must read `st.expr` and not the emptied `e`.
    StmtExpr st{std::move(e), parse_optional_char(s, ';')};
    // For `{ a b }`, `a` has no `;` and `b` still follows, so this is an error. For `{ a }` the
    // stream is at its end, and `{ if c {} b }` passes because the `if` is block-like.
    if (!st.semi && !s.at_end() && !is_block_like(st.expr)) return s.error("expected `;`");
    return ParsedStatement{std::move(st)};
}

// `= init`, `= init else { .. }`.
[[gnu::noinline]] Status parse_local_init(ParseStream& s, StmtLocal& local) {
    // The caller must have seen the `=`, since the optional below is dereferenced unchecked.
    // `local.init` is assigned last, so a failing value or `else` block leaves it unset.
    LocalInit init;
    init.eq = *parse_optional_char(s, '=');
    Result<ParsedExpression> value = parse_expression(s);
    if (!value.ok()) return std::move(value).take_error();
    init.expr = std::move(value).value();
    if (s.peek_keyword("else")) {
        LocalElse diverge;
        QV_TRY_ASSIGN(diverge.else_token, s.parse_keyword("else"));
        QV_TRY_ASSIGN(diverge.block, parse_block(s));
        init.diverge = std::move(diverge);
    }
    local.init = std::move(init);
    return ok_status();
}

// LetStatement → OuterAttribute* let PatternNoTopAlt ( : Type )?
//                ( = Expression ( else BlockExpression )? )? ;
[[gnu::noinline]] Result<ParsedStatement> parse_local(ParseStream& s, std::vector<ParsedAttribute> attributes) {
    // `let x: u8 = 1;` is read strictly left to right: `let`, the pattern, `:` with the type, `=`
    // with the value, then `;`. Type and value may each be absent, but the `;` is required even at
    // the end of a block, unlike after an expression.
    StmtLocal local;
    local.attributes = std::move(attributes);
    QV_TRY_ASSIGN(local.let_token, s.parse_keyword("let"));
    QV_TRY_ASSIGN(ParsedPattern pattern, parse_pattern(s));
    local.pattern = std::move(pattern);
    if (peek_lone_colon(s)) {
        local.colon = *parse_optional_char(s, ':');
        QV_TRY_ASSIGN(ParsedType type, parse_type(s));
        local.type = Box<ParsedType>(std::move(type));
    }
    if (peek_lone_eq(s)) QV_TRY(parse_local_init(s, local));
    QV_TRY_ASSIGN(local.semi, parse_char(s, ';'));
    return ParsedStatement{std::move(local)};
}

[[gnu::noinline]] Result<ParsedStatement> parse_item_statement(ParseStream& s) {
    QV_TRY_ASSIGN(ParsedItem item, parse_item(s));
    return ParsedStatement{StmtItem{Box<ParsedItem>(std::move(item))}};
}

[[gnu::noinline]] Result<ParsedStatement> parse_expression_statement(ParseStream& s, std::vector<ParsedAttribute> attributes) {
    Result<ParsedExpression> e = parse_expression_early(s, std::move(attributes));
    if (!e.ok()) return std::move(e).take_error();
    return finish_expression_statement(s, std::move(e).value());
}

// A `$e:expr` fragment: an expression, whatever its tokens look like.
[[gnu::noinline]] Result<ParsedStatement> parse_fragment_statement(ParseStream& s) {
    // No attributes are passed on here, and the full parse_expression is used instead of the
    // early-ending form in parse_expression_statement. The usual `;` rule still applies after the
    // fragment.
    Result<ParsedExpression> e = parse_expression(s);
    if (!e.ok()) return std::move(e).take_error();
    return finish_expression_statement(s, std::move(e).value());
}

// MacroInvocationSemi, or an expression that starts with a macro invocation.
[[gnu::noinline]] Result<ParsedStatement> parse_macro_statement(ParseStream& s, std::vector<ParsedAttribute> attributes) {
    QV_TRY_ASSIGN(ParsedMacroCall mac, parse_macro_call(s));
    Cursor c = s.cursor();
    // With braces, a following `.` or `?` makes the call the start of a longer expression, as in
    // `m! {}.len()`. A range `..` does not count as postfix.
    bool postfix = (c.is_punct(".") && !c.is_punct("..")) || c.is_punct("?");
    bool braces = mac.delimited().delimiter == Delimiter::Brace;
    // `m! {} - 1` therefore ends the macro statement at the brace, and `- 1` starts the next one.
    // `m!();` is a macro statement too, while `m!() + 1;` and a final `m!()` go on as expressions.
    if (braces ? !postfix : c.is_punct(";")) {
        StmtMacro st{std::move(attributes), std::move(mac), parse_optional_char(s, ';')};
        return ParsedStatement{std::move(st)};
    }
    ParsedExpression e;
    e.attributes = std::move(attributes);
    e.kind = ExprMacro{std::move(mac)};
    // The macro is handed over as an operand already read, so the parser continues with whatever
    // follows it. The attributes were put on `e` first so that they travel with the operand.
    QV_TRY_ASSIGN(e, parse_expression_after_operand(s, std::move(e)));
    return finish_expression_statement(s, std::move(e));
}

}  // namespace

// (Not guarded itself: its recursion passes through parse_block.)
Result<ParsedStatement> parse_statement(ParseStream& s) {
    // Each lone `;` is a statement of its own, so `;;` gives two StmtEmpty nodes.
    if (std::optional<Punct> semi = parse_optional_char(s, ';')) return ParsedStatement{StmtEmpty{*semi}};
    // An invisible group is read as an expression fragment unless it holds an
    // item or a let statement (`$i:item`, `$s:stmt`).
    bool group = s.peek_invisible_group();
    // Items are tested before the outer attributes are consumed, so parse_item starts at the
    // unchanged position and can read the attributes itself. The `let`, macro and expression
    // branches get them as an argument instead.
    if (peek_item_start(s)) return parse_item_statement(s);
    if (group && !s.peek_keyword("let")) return parse_fragment_statement(s);
    QV_TRY_ASSIGN(std::vector<ParsedAttribute> attributes, parse_outer_attributes(s));
    if (s.peek_keyword("let")) return parse_local(s, std::move(attributes));
    if (peek_macro_call(s)) return parse_macro_statement(s, std::move(attributes));
    return parse_expression_statement(s, std::move(attributes));
}

Result<ParsedBlock> parse_block(ParseStream& s) {
    // The guard counts the nesting for statements as well, because parse_statement has none. It
    // must live until the return so that inner blocks are parsed while it is held.
    NestingGuard g(s);
    if (!g.ok()) return g.error();
    QV_TRY_ASSIGN(GroupStream group, s.parse_group(Delimiter::Brace));
    ParsedBlock block;
    block.braces = group.delim;
    QV_TRY_ASSIGN(block.inner_attributes, parse_inner_attributes(group.content));
    // Statements are read from the group's own stream, so its end is the closing brace. This is
    // what lets finish_expression_statement accept a last expression without `;`.
    while (!group.content.at_end()) {
        QV_TRY_ASSIGN(ParsedStatement st, parse_statement(group.content));
        block.statements.push_back(std::move(st));
    }
    return block;
}

}  // namespace qv
