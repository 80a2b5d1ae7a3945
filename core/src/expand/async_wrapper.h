// Functions that another macro has already turned from an `async` method
// into an ordinary function handing back a future. Instrumented as they
// stand, their span would cover only the building of the future; so the
// future itself is instrumented: the async block that the function hands
// back (bare or boxed and pinned), or the inner `async fn` whose call it
// boxes and pins.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "syntax/token.h"
#include "syntax/tree_types.h"

namespace qv {

struct ArgumentRecord;
struct ParsedFunctionItem;
struct ParsedStatement;
struct ParsedAsyncBlock;
struct ParsedExpression;

struct WrappedFuture {
    // The future is made by calling an `async fn` declared in the body.
    struct InnerFunction {
        const ParsedFunctionItem* inner_function;
    };
    // The future is an async block: the statement's whole expression
    // (`pinned` false) or the first argument of a `...Box::pin(...)` call.
    struct AsyncBlock {
        const ParsedAsyncBlock* async_block;
        bool pinned;
    };
    std::variant<InnerFunction, AsyncBlock> kind;
};

// What the detection found; borrows from the wrapper's parsed item.
struct AsyncWrapperMatch {
    // The statement that the rewrite replaces: the last expression statement
    // (AsyncBlock) or the item statement declaring the inner function.
    const ParsedStatement* source_statement;
    WrappedFuture wrapped;
    // The declared type of the inner function's `_self` parameter, one
    // reference level removed, when it is a path type.
    std::optional<ParsedTypePath> receiver_type;
    const ParsedFunctionItem* wrapper_function;
};

std::optional<AsyncWrapperMatch> detect_async_wrapper(const ParsedFunctionItem& function);

// The wrapper with its future instrumented; the record is consumed.
TokenStream rewrite_async_wrapper(AsyncWrapperMatch match, ArgumentRecord record, std::string_view name_text);

// Small pieces of the detection and the rewrite.
const ParsedFunctionItem* async_fn_item_of(const ParsedStatement& statement);
const ParsedExpression* expression_of_statement(const ParsedStatement& statement);
TokenStream statement_tokens(const ParsedStatement& statement);

}  // namespace qv
