// Shared pieces of the syntax tree: the boxed value used for recursion, the
// separated list, the names of every node kind, and the operations that the
// parts of the tree call across their headers (parse, print, walk).
//
// Every node is a plain value: copying a node copies the whole subtree, and
// equality ignores spans (two nodes are equal when they print to the same
// tokens). Printing appends exactly the tokens that were read, with their
// texts, delimiters, spacing and spans.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "syntax/parse_stream.h"
#include "syntax/result.h"
#include "syntax/token.h"

namespace qv {

// An owned, deep-copied value on the heap, for recursive nodes. It can be
// declared with an incomplete T: copy and destruction go through functions
// captured when the box is made, where T is complete.
template <class T>
class Box {
public:
    Box() = default;
    Box(T value) : ptr_(std::make_unique<T>(std::move(value)).release()), ops_(&ops_for) {}
    Box(const Box& other) : ptr_(other.ptr_ ? other.ops_->clone(other.ptr_) : nullptr), ops_(other.ops_) {}
    Box(Box&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)), ops_(other.ops_) {}
    Box& operator=(Box other) noexcept {
        std::swap(ptr_, other.ptr_);
        std::swap(ops_, other.ops_);
        return *this;
    }
    ~Box() {
        if (ptr_) ops_->destroy(ptr_);
    }

    T& operator*() { return *ptr_; }
    const T& operator*() const { return *ptr_; }
    T* operator->() { return ptr_; }
    const T* operator->() const { return ptr_; }
    T* get() { return ptr_; }
    const T* get() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

private:
    struct Ops {
        T* (*clone)(const T*);
        void (*destroy)(T*);
    };
    static T* clone_impl(const T* p) { return std::make_unique<T>(*p).release(); }
    static void destroy_impl(T* p) { std::unique_ptr<T> owned(p); }
    static constexpr Ops ops_for{&clone_impl, &destroy_impl};

    T* ptr_ = nullptr;
    const Ops* ops_ = nullptr;
};

// A list of items with the separators written between them (and maybe one
// after the last). `separators.size()` is `items.size()` or one less.
template <class T>
struct Punctuated {
    std::vector<T> items;
    std::vector<PunctToken> separators;

    bool empty() const { return items.empty(); }
    size_t size() const { return items.size(); }
    bool has_trailing() const { return !items.empty() && separators.size() == items.size(); }
    void push(T item) { items.push_back(std::move(item)); }
    void push_separator(PunctToken sep) { separators.push_back(sep); }
};

// Node kinds. Defined in tree_types.h (paths, types, generics, patterns,
// attributes, visibility), tree_items.h (signatures, functions, every other
// item), tree_expr.h (expressions, statements, blocks).
struct Lifetime;
struct ParsedPath;
struct ParsedTypePath;
struct ParsedType;
struct ParsedGenerics;
struct ParsedWhereClause;
struct ParsedPattern;
struct ParsedAttribute;
struct ParsedVisibility;
struct ParsedSignature;
struct ParsedParameter;
struct ParsedFunctionItem;
struct ParsedItem;
struct ParsedExpression;
struct ParsedStatement;
struct ParsedBlock;
struct ParsedAsyncBlock;
struct ParsedMacroCall;

// The mutable visitor. Each hook's default is the default walk of its node,
// which visits the node's parts in source order and calls the hooks on every
// node it reaches. A hook that does not call the walk stops the descent at
// its node. The token body of a macro invocation is never entered.
class VisitorMut {
public:
    virtual ~VisitorMut() = default;
    virtual void visit_ident(Ident&) {}
    virtual void visit_lifetime(Lifetime& node);
    virtual void visit_path(ParsedPath& node);
    virtual void visit_type(ParsedType& node);
    virtual void visit_pattern(ParsedPattern& node);
    virtual void visit_expression(ParsedExpression& node);
    virtual void visit_statement(ParsedStatement& node);
    virtual void visit_block(ParsedBlock& node);
    virtual void visit_item(ParsedItem& node);
};

// The default walks, one per node kind that has a hook.
void walk_lifetime(VisitorMut& v, Lifetime& node);
void walk_path(VisitorMut& v, ParsedPath& node);
void walk_type(VisitorMut& v, ParsedType& node);
void walk_pattern(VisitorMut& v, ParsedPattern& node);
void walk_expression(VisitorMut& v, ParsedExpression& node);
void walk_statement(VisitorMut& v, ParsedStatement& node);
void walk_block(VisitorMut& v, ParsedBlock& node);
void walk_item(VisitorMut& v, ParsedItem& node);

}  // namespace qv
