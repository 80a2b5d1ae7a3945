/*
 * Finds the future that an ordinary function hands back and rebuilds the function with that future
 * instrumented. `detect_async_wrapper` inspects the parsed body and returns pointers into it;
 * `rewrite_async_wrapper` follows them to generate a replacement for one statement and prints the
 * rest as it was. The parsed function must therefore stay alive and unmoved between the two calls.
 * When detection finds no known shape it returns nothing, and there is nothing to rewrite.
 */
#include "expand/async_wrapper.h"

#include <string>

#include "attr/argument_record.h"
#include "expand/body_generator.h"
#include "expand/function_generator.h"
#include "expand/function_record.h"
#include "expand/path_text.h"
#include "syntax/quote.h"
#include "syntax/tree.h"

namespace qv {

namespace {

// Lets `Box::pin` match both bare and behind a longer path such as `std::boxed::Box::pin`.
bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The name test: the function item's identifier text equals `name`.
bool has_name(const ParsedFunctionItem& function, std::string_view name) {
    return function.signature.ident.text == name;
}

// Null when the callee is some other expression, such as a closure called on the spot.
const ExprPath* path_callee(const ExprCall& call) {
    return std::get_if<ExprPath>(&call.func->kind);
}

// The declared type of the `_self` parameter, one reference level removed,
// when that is a path type.
std::optional<ParsedTypePath> receiver_type_of(const ParsedFunctionItem& inner) {
    for (const ParsedParameter& parameter : inner.signature.inputs.items) {
        const auto* typed = std::get_if<TypedParameter>(&parameter.kind);
        if (!typed) continue;
        const auto* ident = std::get_if<PatIdent>(&typed->pattern->kind);
        if (!ident || ident->ident.text != "_self") continue;
        const ParsedType* type = typed->type.get();
        // Removes a single level: `_self: &Foo` and `_self: Foo` both give `Foo`, while `_self:
        // &&Foo` leaves a reference and gives nothing.
        if (const auto* reference = std::get_if<TypeReference>(&type->kind)) type = reference->elem.get();
        if (const auto* path = std::get_if<ParsedTypePath>(&type->kind)) return *path;
    }
    return std::nullopt;
}

}  // namespace

// Null for statements that are not items, for items that are not functions, and for functions
// without `async`.
const ParsedFunctionItem* async_fn_item_of(const ParsedStatement& statement) {
    const auto* item = std::get_if<StmtItem>(&statement.kind);
    if (!item) return nullptr;
    const auto* function = std::get_if<ParsedFunctionItem>(&item->item->kind);
    if (!function || !function->signature.asyncness) return nullptr;
    return function;
}

// Accepts expressions with or without a trailing `;`. The pointer refers into the statement.
const ParsedExpression* expression_of_statement(const ParsedStatement& statement) {
    const auto* expr = std::get_if<StmtExpr>(&statement.kind);
    return expr ? &expr->expr : nullptr;
}

TokenStream statement_tokens(const ParsedStatement& statement) { return to_tokens(statement); }

std::optional<AsyncWrapperMatch> detect_async_wrapper(const ParsedFunctionItem& function) {
    // A function that is itself `async` is no wrapper.
    if (function.signature.asyncness) return std::nullopt;

    const std::vector<ParsedStatement>& statements = function.block.statements;
    const ParsedStatement* last = nullptr;
    const ParsedExpression* expr = nullptr;
    // Searches from the back and passes over statements that are not expressions, so an item
    // declared after the final expression does not hide it.
    for (auto it = statements.rbegin(); it != statements.rend(); ++it) {
        if ((expr = expression_of_statement(*it))) {
            last = &*it;
            break;
        }
    }
    if (!last) return std::nullopt;

    if (const auto* block = std::get_if<ExprAsync>(&expr->kind)) {
        return AsyncWrapperMatch{last, WrappedFuture{WrappedFuture::AsyncBlock{&block->block, false}}, std::nullopt,
                                 &function};
    }

    const auto* call = std::get_if<ExprCall>(&expr->kind);
    if (!call) return std::nullopt;
    const ExprPath* callee = path_callee(*call);
    // Only a boxed and pinned argument is looked into; a plain call such as `fetch(x)` as last
    // expression is not a match.
    if (!callee || !ends_with(join_path_segments(callee->path), "Box::pin")) return std::nullopt;
    if (call->args.empty()) return std::nullopt;

    const ParsedExpression& argument = call->args.items.front();
    // `Box::pin(async move { .. })` is the boxed form of the bare block handled above; `pinned`
    // tells the rewrite to put the box back.
    if (const auto* block = std::get_if<ExprAsync>(&argument.kind)) {
        return AsyncWrapperMatch{last, WrappedFuture{WrappedFuture::AsyncBlock{&block->block, true}}, std::nullopt,
                                 &function};
    }

    const auto* inner_call = std::get_if<ExprCall>(&argument.kind);
    if (!inner_call) return std::nullopt;
    const ExprPath* inner_callee = path_callee(*inner_call);
    if (!inner_callee) return std::nullopt;
    // The whole joined path is compared with a plain identifier. `Box::pin(fetch(x))` finds an
    // `async fn fetch` in the body, but `Self::fetch(x)` has the text `Self::fetch` and finds
    // none.
    std::string inner_name = join_path_segments(inner_callee->path);
    for (const ParsedStatement& statement : statements) {
        const ParsedFunctionItem* inner = async_fn_item_of(statement);
        if (inner && has_name(*inner, inner_name)) {
            // The source is the declaration, not the call: the inner function is replaced where it
            // stands and the final `Box::pin` expression is printed unchanged.
            return AsyncWrapperMatch{&statement, WrappedFuture{WrappedFuture::InnerFunction{inner}},
                                     receiver_type_of(*inner), &function};
        }
    }
    // The called function is not declared among these statements as an `async fn`, so there is no
    // body here to instrument.
    return std::nullopt;
}

namespace {

TokenStream rewrite_inner_function(const WrappedFuture::InnerFunction& shape,
                                   const std::optional<ParsedTypePath>& receiver_type, ArgumentRecord record,
                                   std::string_view name_text) {
    RawBodyFunction inner = raw_body_from_parsed(*shape.inner_function);
    // The receiver type is passed as a pointer into the match, which the caller keeps alive during
    // the call; null means that no `_self` type was found.
    return emit_instrumented_function(as_view(inner), std::move(record), name_text,
                                      receiver_type ? &*receiver_type : nullptr);
}

TokenStream rewrite_async_block(const WrappedFuture::AsyncBlock& shape, const ParsedFunctionItem& wrapper,
                                const ParsedExpression& block_expression, ArgumentRecord record,
                                std::string_view name_text) {
    // An async block has no parameters, so those of the wrapper are passed in its place.
    TokenStream body = emit_instrumented_body(shape.async_block->block, wrapper.signature.inputs, true,
                                              std::move(record), name_text, nullptr);
    // The block is rebuilt from its body alone, so attributes on the expression would be lost
    // unless printed again here.
    TokenStream block_attrs;
    for (const ParsedAttribute& attribute : block_expression.attributes) print(attribute, block_attrs);
    // The new block is written as `async move` in each case, so the future owns the variables it
    // captures.
    TokenStream future = quote("#BLOCK_ATTRS async move { #BODY }", Span::call_site(),
                               {{"BLOCK_ATTRS", &block_attrs}, {"BODY", &body}});
    if (!shape.pinned) return future;
    // The full path works even where the user's module has its own `Box`.
    return quote("::std::boxed::Box::pin(#FUTURE)", Span::call_site(), {{"FUTURE", &future}});
}

// The expression that holds the async block: the statement's expression,
// or the first argument of its `Box::pin` call.
const ParsedExpression& async_block_expression(const ParsedStatement& statement, bool pinned) {
    // Relies on detection: an async block match always names an expression statement, and `pinned`
    // is set only for a call with at least one argument. Other input would dereference null or
    // throw.
    const ParsedExpression& expr = *expression_of_statement(statement);
    if (!pinned) return expr;
    return std::get<ExprCall>(expr.kind).args.items.front();
}

}  // namespace

// The record is moved into exactly one of the two branches, since a match holds either an inner
// function or an async block.
TokenStream rewrite_async_wrapper(AsyncWrapperMatch match, ArgumentRecord record, std::string_view name_text) {
    const ParsedFunctionItem& wrapper = *match.wrapper_function;

    TokenStream replacement;
    if (const auto* inner = std::get_if<WrappedFuture::InnerFunction>(&match.wrapped.kind)) {
        replacement = rewrite_inner_function(*inner, match.receiver_type, std::move(record), name_text);
    } else {
        const auto& block = std::get<WrappedFuture::AsyncBlock>(match.wrapped.kind);
        replacement = rewrite_async_block(block, wrapper, async_block_expression(*match.source_statement, block.pinned),
                                          std::move(record), name_text);
        // A statement written with `;` keeps it, so that what follows still parses.
        if (const auto* expr = std::get_if<StmtExpr>(&match.source_statement->kind); expr && expr->semi) {
            replacement.push(*expr->semi);
        }
    }

    // The detected statement itself is replaced (not the first one equal to
    // it), so the future handed back is the one that was instrumented.
    TokenStream statements;
    for (const ParsedStatement& statement : wrapper.block.statements) {
        // Compares addresses, so the match must come from this very item. With a match made on a
        // copy, no statement would be equal and the body would be printed without instrumentation.
        if (&statement == match.source_statement) {
            statements.append(replacement);
        } else {
            statements.append(statement_tokens(statement));
        }
    }

    // Outer attributes stand in front of the visibility; inner attributes
    // (`#![..]`) cannot, so they go first inside the new braces.
    TokenStream out;
    TokenStream inner_attrs;
    for (const ParsedAttribute& attribute : wrapper.attributes) {
        print(attribute, attribute.is_outer() ? out : inner_attrs);
    }
    print(wrapper.visibility, out);
    // The signature is printed as parsed, so callers see the same function as before.
    print(wrapper.signature, out);
    inner_attrs.append(statements);
    push_group(out, Delimiter::Brace, std::move(inner_attrs));
    return out;
}

}  // namespace qv
