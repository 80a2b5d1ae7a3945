/*
 * Implements token streams as shared vectors of trees that are copied on the first change, with
 * equality and respanning on top. Pushing, appending and reserving go through trees_mut, which
 * unshares first; copies, moves and appends to an empty stream only hand the pointer over. trees_
 * is null only after a destructor has taken it out of a stream, so the other methods use it
 * without a check.
 */
#include "syntax/token.h"

#include <utility>

namespace qv {

namespace {
// One vector serves all default-made streams, so making or moving from a stream allocates no new
// vector after the first use.
const std::shared_ptr<std::vector<TokenTree>>& empty_trees() {
    static const auto empty = std::make_shared<std::vector<TokenTree>>();
    return empty;
}
}  // namespace

TokenStream::TokenStream() : trees_(empty_trees()) {}

TokenStream::TokenStream(std::vector<TokenTree> trees)
    : trees_(std::make_shared<std::vector<TokenTree>>(std::move(trees))) {}

TokenStream::TokenStream(TokenStream&& other) noexcept : trees_(std::exchange(other.trees_, empty_trees())) {}

// After the swap other holds this stream's former trees, which it keeps until it is destroyed or
// reassigned.
TokenStream& TokenStream::operator=(TokenStream&& other) noexcept {
    std::swap(trees_, other.trees_);
    return *this;
}

TokenStream::~TokenStream() {
    if (!trees_ || trees_.use_count() != 1) return;
    std::vector<std::shared_ptr<std::vector<TokenTree>>> pending;
    pending.push_back(std::move(trees_));
    while (!pending.empty()) {
        std::shared_ptr<std::vector<TokenTree>> trees = std::move(pending.back());
        pending.pop_back();
        if (trees.use_count() != 1) continue;
        for (TokenTree& tree : *trees) {
            if (Group* g = tree.group(); g && g->stream.trees_ && g->stream.trees_.use_count() == 1) {
                // Moving the pointer out leaves the nested stream null, so its own destructor
                // returns at once when the vector dies; depth then costs entries in pending, not
                // call frames. Streams with other owners are left to them.
                pending.push_back(std::move(g->stream.trees_));
            }
        }
    }
}

size_t TokenStream::size() const { return trees_->size(); }
bool TokenStream::empty() const { return trees_->empty(); }
const TokenTree& TokenStream::operator[](size_t i) const { return (*trees_)[i]; }
const TokenTree* TokenStream::begin() const { return trees_->data(); }
const TokenTree* TokenStream::end() const { return trees_->data() + trees_->size(); }

// A reference obtained here must not be written through after the stream is copied, since the copy
// shares the same vector and would see the change.
std::vector<TokenTree>& TokenStream::trees_mut() {
    if (trees_.use_count() != 1 || trees_ == empty_trees()) {
        trees_ = std::make_shared<std::vector<TokenTree>>(*trees_);
    }
    return *trees_;
}

void TokenStream::push(TokenTree tree) { trees_mut().push_back(std::move(tree)); }

void TokenStream::append(const TokenStream& other) {
    if (other.empty()) return;
    if (empty()) {
        // Both streams now share one vector; a later push to either copies it first.
        trees_ = other.trees_;
        return;
    }
    auto& trees = trees_mut();
    trees.insert(trees.end(), other.begin(), other.end());
}

void TokenStream::reserve(size_t n) { trees_mut().reserve(n); }

Span TokenTree::span() const {
    // Every alternative of the variant needs a member named span for this to compile.
    return std::visit([](const auto& t) { return t.span; }, static_cast<const variant&>(*this));
}

Span TokenTree::error_span() const {
    if (const Group* g = group()) return g->open;
    return span();
}

namespace {

// Leaves compared as they stand; groups by delimiter only (their contents
// are the caller's to compare).
bool equal_shallow(const TokenTree& a, const TokenTree& b) {
    if (a.index() != b.index()) return false;
    if (const Group* ga = a.group()) return ga->delimiter == b.group()->delimiter;
    if (const Ident* ia = a.ident()) return ia->text == b.ident()->text;
    if (const Punct* pa = a.punct()) {
        return pa->ch == b.punct()->ch && pa->spacing == b.punct()->spacing;
    }
    return a.literal()->text == b.literal()->text;
}

}  // namespace

bool equal_ignoring_spans(const TokenTree& a, const TokenTree& b) {
    if (!equal_shallow(a, b)) return false;
    const Group* ga = a.group();
    return !ga || equal_ignoring_spans(ga->stream, b.group()->stream);
}

// Walks both streams side by side with an explicit stack, so that deeply
// nested groups do not exhaust the call stack.
bool equal_ignoring_spans(const TokenStream& a, const TokenStream& b) {
    struct Pair {
        const TokenStream* a;
        const TokenStream* b;
        size_t next;
    };
    std::vector<Pair> pending{{&a, &b, 0}};
    while (!pending.empty()) {
        Pair& top = pending.back();
        // Checked before any element of the pair is read, so that one index is in range for both
        // streams.
        if (top.next == 0 && top.a->size() != top.b->size()) return false;
        if (top.next == top.a->size()) {
            pending.pop_back();
            continue;
        }
        const TokenTree& ta = (*top.a)[top.next];
        const TokenTree& tb = (*top.b)[top.next];
        // Advanced before the push below, which may reallocate pending and leave top dangling.
        ++top.next;
        if (!equal_shallow(ta, tb)) return false;
        if (const Group* ga = ta.group()) pending.push_back(Pair{&ga->stream, &tb.group()->stream, 0});
    }
    return true;
}

TokenStream respan(const TokenStream& stream, Span span) {
    std::vector<TokenTree> out;
    out.reserve(stream.size());
    for (const TokenTree& tree : stream) {
        if (const Group* g = tree.group()) {
            out.push_back(Group{g->delimiter, respan(g->stream, span), span, span, span});
        } else {
            TokenTree copy = tree;
            std::visit([&](auto& t) { t.span = span; }, static_cast<TokenTree::variant&>(copy));
            out.push_back(std::move(copy));
        }
    }
    return TokenStream(std::move(out));
}

}  // namespace qv
