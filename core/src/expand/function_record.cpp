/*
 * Brings a function into one record by two routes: straight from a token stream, or from a
 * finished syntax tree that is taken apart. Both leave the braces in body_braces and only what
 * stands between them in body_tokens, so later code need not know which route was used. as_view
 * then lends the record out without copying.
 */
#include "expand/function_record.h"

#include <utility>

#include "syntax/tree.h"

namespace qv {

// The steps consume the stream in source order, so they cannot be rearranged; the first failure
// ends the parse.
Result<RawBodyFunction> parse_raw_body_function(ParseStream& s) {
    RawBodyFunction function;
    QV_TRY_ASSIGN(function.outer_attributes, parse_outer_attributes(s));
    QV_TRY_ASSIGN(function.visibility, parse_visibility(s));
    QV_TRY_ASSIGN(function.signature, parse_signature(s));
    // Not valid Rust, but kept: `fn f() #![attr] { .. }`.
    QV_TRY_ASSIGN(function.inner_attributes, parse_inner_attributes(s));
    QV_TRY_ASSIGN(GroupStream body, s.parse_group(Delimiter::Brace));
    function.body_braces = body.delim;
    function.body_tokens = read_body_tokens(body.content);
    return function;
}

TokenStream read_body_tokens(ParseStream& body) { return body.parse_rest(); }

bool is_outer_attribute(const ParsedAttribute& attribute) { return attribute.is_outer(); }

RawBodyFunction raw_body_from_parsed(ParsedFunctionItem item) {
    RawBodyFunction function;
    for (ParsedAttribute& attribute : item.attributes) {
        if (is_outer_attribute(attribute)) {
            function.outer_attributes.push_back(std::move(attribute));
        } else {
            function.inner_attributes.push_back(std::move(attribute));
        }
    }
    // Appended after the item's own inner attributes, which keeps both groups in their order.
    for (ParsedAttribute& attribute : item.block.inner_attributes) {
        function.inner_attributes.push_back(std::move(attribute));
    }
    // Statements are printed without the surrounding braces, to match what read_body_tokens
    // yields.
    for (const ParsedStatement& statement : item.block.statements) print(statement, function.body_tokens);
    item.block.statements.clear();
    function.body_braces = item.block.braces;
    function.visibility = std::move(item.visibility);
    function.signature = std::move(item.signature);
    return function;
}

RawBodyFunctionView as_view(const RawBodyFunction& function) {
    return RawBodyFunctionView{function.outer_attributes, function.inner_attributes, function.visibility,
                               function.signature,        function.body_braces,      function.body_tokens};
}

std::string name_text(const ParsedSignature& signature) { return signature.ident.text; }

}  // namespace qv
