// The whole syntax tree, for code that works with parsed Rust.
#pragma once

#include "syntax/tree_expr.h"
#include "syntax/tree_items.h"
#include "syntax/tree_types.h"

namespace qv {

// The tokens that a node prints.
template <class T>
TokenStream to_tokens(const T& node) {
    TokenStream out;
    print(node, out);
    return out;
}

// Span-blind equality: two nodes are equal when they print the same tokens.
template <class T>
bool syntax_equal(const T& a, const T& b) {
    return equal_ignoring_spans(to_tokens(a), to_tokens(b));
}

}  // namespace qv
