// The default walks of expressions, statements and blocks: the parts of each
// node in source order. Macro bodies are never entered (only their paths);
// attributes are not walked.
#include "syntax/tree_expr.h"
#include "syntax/tree_items.h"

namespace qv {

namespace {

// Leads a mutable visitor through the children of expressions, statements and blocks. The walk
// functions unpack a node's variant with ExprWalker or StmtWalker, which pass child nodes to the
// visitor's hooks rather than straight to another walk, so an overriding hook gets control before
// its node is descended into. The default hooks lead back to the walks, and that closes the
// recursion. Nodes travel by mutable reference, so a hook can edit them in place; punctuation and
// keywords are not reported.
void visit_optional(VisitorMut& v, std::optional<Box<ParsedExpression>>& e) {
    if (e) v.visit_expression(**e);
}

// Labels and their uses reach the same hook: in `'a: loop { break 'a; }` visit_lifetime sees `'a`
// twice, so a renaming pass can keep both in step.
void walk_label(VisitorMut& v, std::optional<Label>& label) {
    if (label) v.visit_lifetime(label->name);
}

void walk_qualified(VisitorMut& v, std::optional<QSelf>& qself, ParsedPath& path) {
    if (qself) v.visit_type(*qself->type);
    v.visit_path(path);
}

void walk_list(VisitorMut& v, Punctuated<ParsedExpression>& list) {
    for (ParsedExpression& e : list.items) v.visit_expression(e);
}

// A tuple index such as the `0` in `x.0` has no hook, so only named members are reported.
void walk_member(VisitorMut& v, Member& member) {
    if (Ident* id = std::get_if<Ident>(&member.kind)) v.visit_ident(*id);
}

// The turbofish of a method call: the same walk as a path segment's arguments.
void walk_turbofish(VisitorMut& v, std::optional<AngleBracketedArgs>& args) {
    if (args) walk_angle_args(v, *args);
}

struct ExprWalker {
    VisitorMut& v;

    void operator()(ExprArray& e) { walk_list(v, e.elems); }
    void operator()(ExprRepeat& e) {
        v.visit_expression(*e.expr);
        v.visit_expression(*e.len);
    }
    void operator()(ExprAssign& e) {
        v.visit_expression(*e.left);
        v.visit_expression(*e.right);
    }
    // VisitorMut has no hook for async blocks, so the walk is called directly and the visitor
    // first gains control at the inner block.
    void operator()(ExprAsync& e) { walk_async_block(v, e.block); }
    void operator()(ExprAwait& e) { v.visit_expression(*e.base); }
    void operator()(ExprBinary& e) {
        v.visit_expression(*e.left);
        v.visit_expression(*e.right);
    }
    void operator()(ExprBlock& e) {
        walk_label(v, e.label);
        v.visit_block(e.block);
    }
    void operator()(ExprBox& e) { v.visit_expression(*e.expr); }
    void operator()(ExprBreak& e) {
        // A `break` holds the bare lifetime, not a Label with a colon, so walk_label does not
        // apply.
        if (e.label) v.visit_lifetime(*e.label);
        visit_optional(v, e.expr);
    }
    void operator()(ExprCall& e) {
        v.visit_expression(*e.func);
        walk_list(v, e.args);
    }
    void operator()(ExprCast& e) {
        v.visit_expression(*e.expr);
        v.visit_type(*e.type);
    }
    void operator()(ExprClosure& e) {
        if (e.lifetimes) {
            for (GenericParam& p : e.lifetimes->lifetimes.items) {
                // The list reuses the general parameter node, which can also hold type and const
                // parameters; those are passed over here.
                if (auto* lt = std::get_if<LifetimeParam>(&p.kind)) v.visit_lifetime(lt->lifetime);
            }
        }
        for (ClosureParam& p : e.inputs.items) {
            v.visit_pattern(*p.pattern);
            // Parameter types are optional: `|a, b: u8|` visits pattern `a`, pattern `b`, then
            // type `u8`.
            if (p.type) v.visit_type(**p.type);
        }
        if (e.output) v.visit_type(*e.output->type);
        v.visit_expression(*e.body);
    }
    void operator()(ExprConst& e) { v.visit_block(e.block); }
    void operator()(ExprContinue& e) {
        if (e.label) v.visit_lifetime(*e.label);
    }
    void operator()(ExprField& e) {
        v.visit_expression(*e.base);
        walk_member(v, e.member);
    }
    void operator()(ExprForLoop& e) {
        walk_label(v, e.label);
        v.visit_pattern(*e.pattern);
        v.visit_expression(*e.expr);
        v.visit_block(e.body);
    }
    void operator()(ExprGroup& e) { v.visit_expression(*e.expr); }
    void operator()(ExprIf& e) {
        v.visit_expression(*e.cond);
        v.visit_block(e.then_branch);
        // The then-branch goes to visit_block, but the else part goes to visit_expression, since
        // it may be another `if`.
        if (e.else_branch) v.visit_expression(*e.else_branch->expr);
    }
    void operator()(ExprIndex& e) {
        v.visit_expression(*e.expr);
        v.visit_expression(*e.index);
    }
    void operator()(ExprInfer&) {}
    void operator()(ExprLet& e) {
        // This is source order, not scope order: in `if let Some(x) = x` the new binding is
        // visited before the outer `x` on the right. A pass that tracks scopes has to override the
        // hook.
        v.visit_pattern(*e.pattern);
        v.visit_expression(*e.expr);
    }
    void operator()(ExprLit&) {}
    void operator()(ExprLoop& e) {
        walk_label(v, e.label);
        v.visit_block(e.body);
    }
    void operator()(ExprMacro& e) { walk_macro_call(v, e.mac); }
    void operator()(ExprMatch& e) {
        v.visit_expression(*e.expr);
        for (MatchArm& arm : e.arms) {
            v.visit_pattern(*arm.pattern);
            // Arms have no hook of their own. `Some(n) if n > 0 => n` arrives as a pattern, the
            // guard condition and the body.
            if (arm.guard) v.visit_expression(*arm.guard->cond);
            v.visit_expression(*arm.body);
        }
    }
    void operator()(ExprMethodCall& e) {
        v.visit_expression(*e.receiver);
        v.visit_ident(e.method);
        walk_turbofish(v, e.turbofish);
        walk_list(v, e.args);
    }
    void operator()(ExprParen& e) { v.visit_expression(*e.expr); }
    void operator()(ExprPath& e) { walk_qualified(v, e.qself, e.path); }
    void operator()(ExprRange& e) {
        visit_optional(v, e.start);
        visit_optional(v, e.end);
    }
    void operator()(ExprRawAddr& e) { v.visit_expression(*e.expr); }
    void operator()(ExprReference& e) { v.visit_expression(*e.expr); }
    void operator()(ExprReturn& e) { visit_optional(v, e.expr); }
    void operator()(ExprStruct& e) {
        walk_qualified(v, e.qself, e.path);
        for (FieldValue& f : e.fields.items) {
            // For `S { x }` only the expression is visited; visiting the member too would report
            // the one written name twice.
            if (!f.shorthand) walk_member(v, f.member);
            v.visit_expression(*f.expr);
        }
        // Two levels are optional: there may be no `..` at all, or a `..` with no base after it.
        if (e.rest) visit_optional(v, e.rest->base);
    }
    void operator()(ExprTry& e) { v.visit_expression(*e.expr); }
    void operator()(ExprTryBlock& e) { v.visit_block(e.block); }
    void operator()(ExprTuple& e) { walk_list(v, e.elems); }
    void operator()(ExprUnary& e) { v.visit_expression(*e.expr); }
    void operator()(ExprUnsafe& e) { v.visit_block(e.block); }
    void operator()(ExprWhile& e) {
        walk_label(v, e.label);
        v.visit_expression(*e.cond);
        v.visit_block(e.body);
    }
    void operator()(ExprYield& e) { visit_optional(v, e.expr); }
};

struct StmtWalker {
    VisitorMut& v;

    void operator()(StmtLocal& st) {
        // As with `let` conditions, the pattern comes before the initializer, so `let x = x + 1;`
        // reports the new `x` first.
        v.visit_pattern(*st.pattern);
        if (st.type) v.visit_type(**st.type);
        if (st.init) {
            v.visit_expression(*st.init->expr);
            if (st.init->diverge) v.visit_block(st.init->diverge->block);
        }
    }
    // Items nested in a block, such as inner functions, are entered by default; a visitor that
    // should stay within one body must override visit_item.
    void operator()(StmtItem& st) { v.visit_item(*st.item); }
    void operator()(StmtExpr& st) { v.visit_expression(st.expr); }
    void operator()(StmtMacro& st) { walk_macro_call(v, st.mac); }
    void operator()(StmtEmpty&) {}
};

}  // namespace

// An overriding visit_expression calls this to continue into the children. Calling the hook again
// on the same node instead would recurse without end.
void walk_expression(VisitorMut& v, ParsedExpression& node) { std::visit(ExprWalker{v}, node.kind); }

void walk_statement(VisitorMut& v, ParsedStatement& node) { std::visit(StmtWalker{v}, node.kind); }

void walk_block(VisitorMut& v, ParsedBlock& node) {
    // The loop holds iterators into the vector, so a visit_statement hook must not add or remove
    // statements of this block. Do that in visit_block, outside the loop.
    for (ParsedStatement& st : node.statements) v.visit_statement(st);
}

void walk_async_block(VisitorMut& v, ParsedAsyncBlock& node) { v.visit_block(node.block); }

}  // namespace qv
