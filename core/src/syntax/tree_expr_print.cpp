// Printing of expressions, statements and blocks: exactly the tokens read.
#include "syntax/tree_expr.h"
#include "syntax/tree_items.h"
#include "syntax/tree_types_detail.h"

namespace qv {

namespace {

// Turns parsed expressions, statements and blocks back into tokens by appending them to a stream
// the caller owns. The print overloads for expressions and statements hand the node's variant to
// ExprPrinter or StmtPrinter, whose handlers print the parts and so recurse down the tree. The
// order of those calls is the token order, so it must stay the source order. Whatever sits between
// delimiters is first collected in a separate stream, then passed to print_group together with the
// delimiters stored in the node.
TokenStream printed(const auto& node) {
    TokenStream out;
    print(node, out);
    return out;
}

// Leaves out the braces, which the caller adds. Inner attributes such as `#![a]` are kept apart
// from the statements in the node and must come first.
void print_block_contents(const ParsedBlock& b, TokenStream& out) {
    print(b.inner_attributes, out);
    for (const ParsedStatement& st : b.statements) print(st, out);
}

// std::visit needs a handler for each alternative of the expression variant, so a new expression
// kind needs an overload here. An expression's own attributes are not handled here: print for
// ParsedExpression emits them before dispatching.
struct ExprPrinter {
    TokenStream& out;

    void operator()(const ExprArray& e) { print_group(e.brackets, printed(e.elems), out); }
    // For `[0; 4]` the inner stream receives `0`, `;` and `4`, and the brackets then wrap all
    // three as one group.
    void operator()(const ExprRepeat& e) {
        TokenStream inner;
        print(e.expr, inner);
        print(e.semi, inner);
        print(e.len, inner);
        print_group(e.brackets, std::move(inner), out);
    }
    void operator()(const ExprAssign& e) {
        print(e.left, out);
        print(e.eq, out);
        print(e.right, out);
    }
    void operator()(const ExprAsync& e) { print(e.block, out); }
    void operator()(const ExprAwait& e) {
        print(e.base, out);
        print(e.dot, out);
        print(e.await_token, out);
    }
    // No parentheses are ever added for precedence. `a * (b + c)` keeps its meaning because the
    // parentheses are an ExprParen node of their own; a tree built by hand without that node
    // prints as `a * b + c`.
    void operator()(const ExprBinary& e) {
        print(e.left, out);
        print(e.op_token, out);
        print(e.right, out);
    }
    void operator()(const ExprBlock& e) {
        print(e.label, out);
        print(e.block, out);
    }
    void operator()(const ExprBox& e) {
        print(e.box_token, out);
        print(e.expr, out);
    }
    void operator()(const ExprBreak& e) {
        print(e.break_token, out);
        print(e.label, out);
        print(e.expr, out);
    }
    void operator()(const ExprCall& e) {
        print(e.func, out);
        print_group(e.paren, printed(e.args), out);
    }
    void operator()(const ExprCast& e) {
        print(e.expr, out);
        print(e.as_token, out);
        print(e.type, out);
    }
    // The two bars are separate tokens around the parameter list, not a group, so the inputs go
    // straight to `out`. In `|x| x + 1` the order is bar, `x`, bar, then the body.
    void operator()(const ExprClosure& e) {
        print(e.lifetimes, out);
        print(e.asyncness, out);
        print(e.capture, out);
        print(e.or1, out);
        print(e.inputs, out);
        print(e.or2, out);
        print(e.output, out);
        print(e.body, out);
    }
    void operator()(const ExprConst& e) {
        print(e.const_token, out);
        print(e.block, out);
    }
    void operator()(const ExprContinue& e) {
        print(e.continue_token, out);
        print(e.label, out);
    }
    void operator()(const ExprField& e) {
        print(e.base, out);
        print(e.dot, out);
        print(e.member, out);
    }
    void operator()(const ExprForLoop& e) {
        print(e.label, out);
        print(e.for_token, out);
        print(e.pattern, out);
        print(e.in_token, out);
        print(e.expr, out);
        print(e.body, out);
    }
    void operator()(const ExprGroup& e) { print_group(e.group, printed(e.expr), out); }
    void operator()(const ExprIf& e) {
        print(e.if_token, out);
        print(e.cond, out);
        print(e.then_branch, out);
        if (e.else_branch) {
            // An `else if` is simply another expression held here, so a whole chain prints through
            // recursion.
            print(e.else_branch->else_token, out);
            print(e.else_branch->expr, out);
        }
    }
    void operator()(const ExprIndex& e) {
        print(e.expr, out);
        print_group(e.brackets, printed(e.index), out);
    }
    void operator()(const ExprInfer& e) { print(e.underscore, out); }
    void operator()(const ExprLet& e) {
        print(e.let_token, out);
        print(e.pattern, out);
        print(e.eq, out);
        print(e.expr, out);
    }
    void operator()(const ExprLit& e) {
        // The token is itself a variant over literal token types; the generic lambda selects the
        // print overload for the one held.
        std::visit([&](const auto& token) { print(token, out); }, e.token);
    }
    void operator()(const ExprLoop& e) {
        print(e.label, out);
        print(e.loop_token, out);
        print(e.body, out);
    }
    void operator()(const ExprMacro& e) { print(e.mac, out); }
    void operator()(const ExprMatch& e) {
        print(e.match_token, out);
        print(e.expr, out);
        // The matched expression stays outside the braces, while inner attributes and arms share
        // this one stream because both lie inside them.
        TokenStream inner;
        print(e.inner_attributes, inner);
        for (const MatchArm& arm : e.arms) print(arm, inner);
        print_group(e.braces, std::move(inner), out);
    }
    void operator()(const ExprMethodCall& e) {
        print(e.receiver, out);
        print(e.dot, out);
        print(e.method, out);
        print(e.turbofish, out);
        print_group(e.paren, printed(e.args), out);
    }
    void operator()(const ExprParen& e) { print_group(e.paren, printed(e.expr), out); }
    // Type and path go to one helper because they interleave: in `<T as A>::f` the closing `>`
    // falls in the middle of the path.
    void operator()(const ExprPath& e) { detail::print_path_with_qself(e.qself, e.path, out); }
    // Either end may be missing, as in `..`, `a..` or `..b`; the limits token is always there.
    void operator()(const ExprRange& e) {
        print(e.start, out);
        print(e.limits, out);
        print(e.end, out);
    }
    void operator()(const ExprRawAddr& e) {
        print(e.ampersand, out);
        print(e.raw_token, out);
        print(e.mutability, out);
        print(e.expr, out);
    }
    void operator()(const ExprReference& e) {
        print(e.ampersand, out);
        print(e.mutability, out);
        print(e.expr, out);
    }
    void operator()(const ExprReturn& e) {
        print(e.return_token, out);
        print(e.expr, out);
    }
    void operator()(const ExprStruct& e) {
        detail::print_path_with_qself(e.qself, e.path, out);
        TokenStream inner;
        print(e.fields, inner);
        // In `S { a: 1, ..b }` the comma before `..` has to come from the separators in `fields`,
        // since none is written here. The base may be absent even when the dots are present.
        if (e.rest) {
            print(e.rest->dots, inner);
            print(e.rest->base, inner);
        }
        print_group(e.braces, std::move(inner), out);
    }
    void operator()(const ExprTry& e) {
        print(e.expr, out);
        print(e.question, out);
    }
    void operator()(const ExprTryBlock& e) {
        print(e.try_token, out);
        print(e.block, out);
    }
    void operator()(const ExprTuple& e) { print_group(e.paren, printed(e.elems), out); }
    void operator()(const ExprUnary& e) {
        print(e.op_token, out);
        print(e.expr, out);
    }
    void operator()(const ExprUnsafe& e) {
        print(e.unsafe_token, out);
        print(e.block, out);
    }
    void operator()(const ExprWhile& e) {
        print(e.label, out);
        print(e.while_token, out);
        print(e.cond, out);
        print(e.body, out);
    }
    void operator()(const ExprYield& e) {
        print(e.yield_token, out);
        print(e.expr, out);
    }
};

// StmtLocal and StmtMacro carry attributes of their own and print them first. StmtExpr has none to
// print, because they belong to the expression inside it.
struct StmtPrinter {
    TokenStream& out;

    void operator()(const StmtLocal& st) {
        print(st.attributes, out);
        print(st.let_token, out);
        print(st.pattern, out);
        print(st.colon, out);
        print(st.type, out);
        if (st.init) {
            print(st.init->eq, out);
            print(st.init->expr, out);
            // The `else` block is nested in the initializer, so it can only appear after `= expr`,
            // as in `let Some(x) = y else { return };`.
            if (st.init->diverge) {
                print(st.init->diverge->else_token, out);
                print(st.init->diverge->block, out);
            }
        }
        print(st.semi, out);
    }
    void operator()(const StmtItem& st) { print(st.item, out); }
    void operator()(const StmtExpr& st) {
        print(st.expr, out);
        // The semicolon is printed as stored and never supplied: in `{ f(); x }` the last
        // statement has none, and adding one would change the block's value.
        print(st.semi, out);
    }
    void operator()(const StmtMacro& st) {
        print(st.attributes, out);
        print(st.mac, out);
        print(st.semi, out);
    }
    void operator()(const StmtEmpty& st) { print(st.semi, out); }
};

}  // namespace

void print(const ParsedExpression& node, TokenStream& out) {
    print(node.attributes, out);
    std::visit(ExprPrinter{out}, node.kind);
}

void print(const ParsedStatement& node, TokenStream& out) { std::visit(StmtPrinter{out}, node.kind); }

void print(const ParsedBlock& node, TokenStream& out) {
    TokenStream inner;
    print_block_contents(node, inner);
    print_group(node.braces, std::move(inner), out);
}

void print(const ParsedAsyncBlock& node, TokenStream& out) {
    print(node.async_token, out);
    print(node.move_token, out);
    print(node.block, out);
}

void print(const Label& node, TokenStream& out) {
    print(node.name, out);
    print(node.colon, out);
}

void print(const Member& node, TokenStream& out) {
    if (const Ident* id = std::get_if<Ident>(&node.kind)) {
        print(*id, out);
        return;
    }
    // The source of `x.0.1` has a single literal token `0.1` for two nested field accesses, so
    // only one of the two members may print it; otherwise `0.1` would appear twice.
    const TupleIndex& index = std::get<TupleIndex>(node.kind);
    // The tail of `x.0.1` was printed with the head's literal.
    if (index.part != TupleIndex::Part::FloatTail) print(index.token, out);
}

void print(const ClosureParam& node, TokenStream& out) {
    print(node.attributes, out);
    print(node.pattern, out);
    print(node.colon, out);
    print(node.type, out);
}

void print(const FieldValue& node, TokenStream& out) {
    print(node.attributes, out);
    // In `S { x }` one token serves as both field name and value, so only the expression is
    // printed. A pass that replaces that expression must also clear `shorthand` and supply the
    // colon, or the field name is lost.
    if (!node.shorthand) {
        print(node.member, out);
        print(node.colon, out);
    }
    print(node.expr, out);
}

void print(const MatchArm& node, TokenStream& out) {
    print(node.attributes, out);
    print(node.pattern, out);
    if (node.guard) {
        print(node.guard->if_token, out);
        print(node.guard->cond, out);
    }
    print(node.fat_arrow, out);
    print(node.body, out);
    // The comma is stored in the arm rather than in a separated list, since an arm with a block
    // body may go without one.
    print(node.comma, out);
}

}  // namespace qv
