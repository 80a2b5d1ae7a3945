// The parse stream: a cursor over token trees with nested scopes.
//
// A token stream is flattened once into a buffer of entries (leaves, group
// openings and closings), so that a position is an index and forks are cheap.
// The cursor steps into invisible (undelimited) groups before it looks at the
// next token, so a token that a macro substitution wrapped in such a group is
// seen as if it stood there bare; parsers that want the group itself (an
// expression or type fragment) ask for it explicitly.
//
// Error positions: an error made at the current position lies at the next
// token (a group: its opening delimiter); when no token is left in the scope,
// the message gets the prefix "unexpected end of input, " and lies at the
// scope's span (the call site at the top level, the closing delimiter inside
// a group). A missing punctuation token is reported without the prefix.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/result.h"
#include "syntax/token.h"

namespace qv {

class TokenBuffer;

// A position in a token buffer, bounded by the end of its scope. A plain
// value: copying it is free, and advancing it never changes the stream.
class Cursor {
public:
    Cursor() = default;

    bool eof() const { return skip_invisible() >= end_; }
    // The next token, after stepping into invisible groups.
    const Ident* ident() const;
    const Punct* punct() const;
    const Literal* literal() const;
    // A delimited group (parentheses, braces, brackets) at the next position.
    const Group* group() const;
    // An invisible group at the raw position, without stepping into it.
    const Group* invisible_group() const;
    // The next token tree (leaf or delimited group), after stepping into
    // invisible groups; null at the end.
    const TokenTree* token_tree() const;
    // Past one token tree: a whole group counts as one.
    Cursor next() const;
    // Past an invisible group at the raw position.
    Cursor skip_invisible_group() const;
    // The span where an error about the next token stands (a group's
    // opening delimiter); nothing at the end of the scope.
    std::optional<Span> span() const;
    // Whether the next token is the punctuation sequence `chars`, every
    // character but the last joined to the next one.
    bool is_punct(std::string_view chars) const;
    // Whether the next token is the identifier `text` (keywords included).
    bool is_ident(std::string_view text) const;

    uint32_t index() const { return pos_; }
    friend bool operator==(const Cursor& a, const Cursor& b) { return a.pos_ == b.pos_ && a.buf_ == b.buf_; }

private:
    friend class ParseStream;
    Cursor(const TokenBuffer* buf, uint32_t pos, uint32_t end) : buf_(buf), pos_(pos), end_(end) {}
    uint32_t skip_invisible() const;

    const TokenBuffer* buf_ = nullptr;
    uint32_t pos_ = 0;
    uint32_t end_ = 0;
};

struct DelimSpans {
    Delimiter delimiter = Delimiter::None;
    Span span;   // the whole group
    Span open;
    Span close;
};

// A string literal (plain or raw) with its value, escapes resolved.
struct StringLit {
    Literal token;
    std::string value;
};

// An integer literal, `-` included when one stood in front of it.
struct IntLit {
    std::optional<Punct> minus;
    Literal token;
    std::string base10_digits;  // with a leading '-' for a negative literal
    Span span() const { return minus ? minus->span : token.span; }
};

// A punctuation token of one to three characters, each with its own spacing
// and span, as it was read.
struct PunctToken {
    Punct chars[3];
    uint8_t len = 0;
    Span span() const { return chars[0].span; }
    std::string text() const;
};

class GroupStream;

class ParseStream {
public:
    // A stream over a whole token stream; its scope's span is `scope_span`.
    explicit ParseStream(const TokenStream& tokens, Span scope_span = Span::call_site());
    ~ParseStream();
    ParseStream(ParseStream&& other) noexcept;
    ParseStream& operator=(ParseStream&&) = delete;
    ParseStream(const ParseStream&) = delete;
    ParseStream& operator=(const ParseStream&) = delete;

    // A copy of the position for speculative parsing; it records no leftover
    // tokens of its own scopes until `advance_to` adopts it.
    ParseStream fork() const;
    void advance_to(const ParseStream& fork);
    void advance_to(Cursor cursor);
    Cursor cursor() const { return Cursor(buf_.get(), pos_, end_); }

    bool at_end() const { return cursor().eof(); }
    Span scope_span() const { return scope_span_; }

    // Errors at the current position, by the position rule above.
    SyntaxError error(std::string_view message) const;
    // The same place, without the end-of-input prefix.
    SyntaxError error_without_prefix(std::string_view message) const;
    // Where an error at the current position lies.
    Span error_span() const;

    // Identifiers. A plain identifier is one that is not `_` and not a
    // keyword of the language.
    bool peek_ident() const;          // a plain identifier
    bool peek_any_ident() const;      // any identifier, keywords included
    bool peek_keyword(std::string_view word) const;
    Result<Ident> parse_ident();      // "expected identifier" / "..., found keyword `{}`"
    Result<Ident> parse_any_ident();  // "expected ident"
    Result<Ident> parse_keyword(std::string_view word);  // "expected `word`"
    // A plain identifier if one is next; nothing is consumed otherwise.
    std::optional<Ident> parse_optional_ident();

    // Punctuation, one to three characters ("=", "::", "..=").
    bool peek_punct(std::string_view chars) const;
    Result<PunctToken> parse_punct(std::string_view chars);  // "expected `chars`", no prefix
    std::optional<PunctToken> parse_optional_punct(std::string_view chars);

    // Literals.
    bool peek_literal() const;
    bool peek_string_literal() const;  // plain or raw string
    bool peek_int_literal() const;     // `-` followed by an integer counts
    Result<Literal> parse_literal();
    Result<StringLit> parse_string_literal();
    Result<IntLit> parse_int_literal();

    // Groups. "expected parentheses", "expected curly braces", "expected
    // square brackets"; the returned stream's scope is the group's inside.
    bool peek_group(Delimiter delimiter) const;
    Result<GroupStream> parse_group(Delimiter delimiter);
    Result<GroupStream> parse_any_group();  // "expected delimiter"
    bool peek_invisible_group() const;
    Result<GroupStream> parse_invisible_group();

    // One token tree, a whole group counting as one.
    Result<TokenTree> parse_token_tree();
    // Every token left in the scope, as written.
    TokenStream parse_rest();

    // Nesting guard of the whole parse: parsers that recurse call this once
    // per level; past the limit it is an error at the current position.
    Status enter_nesting();
    void leave_nesting();
    static constexpr uint32_t kMaxNesting = 256;

    // The first tokens left unconsumed inside a group that a parser of this
    // stream entered and finished, as the error of the leftover rule.
    std::optional<SyntaxError> take_leftover_error() const;

private:
    friend class Lookahead;
    struct Shared;     // state of one whole parse: nesting depth
    struct Leftover;   // first tokens left inside a finished group
    ParseStream(std::shared_ptr<const TokenBuffer> buf, uint32_t pos, uint32_t end, Span scope_span,
                std::shared_ptr<Shared> shared, std::shared_ptr<Leftover> leftover, bool records_leftover);
    ParseStream enter_group(uint32_t open_index);

    std::shared_ptr<const TokenBuffer> buf_;
    uint32_t pos_ = 0;
    uint32_t end_ = 0;
    Span scope_span_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<Leftover> leftover_;
    bool records_leftover_ = false;
};

class GroupStream {
public:
    DelimSpans delim;
    ParseStream content;
};

// RAII form of enter_nesting / leave_nesting.
class NestingGuard {
public:
    explicit NestingGuard(ParseStream& s) : s_(&s), status_(s.enter_nesting()) {}
    ~NestingGuard() {
        if (status_.ok()) s_->leave_nesting();
    }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool ok() const { return status_.ok(); }
    SyntaxError error() const { return status_.error(); }

private:
    ParseStream* s_;
    Status status_;
};

// Ordered probes at one position; the error lists every probe that failed.
class Lookahead {
public:
    using PeekFn = bool (*)(const ParseStream&);
    explicit Lookahead(const ParseStream& s) : s_(s) {}
    bool peek(PeekFn test, std::string_view display_text);
    // "expected {}", "expected {} or {}", "expected one of: {}, {}, ...",
    // placed by the position rule.
    SyntaxError error() const;

private:
    const ParseStream& s_;
    std::vector<std::string_view> tried_;
};

// Probes of the platform's own token kinds, with their display texts.
bool peek_string_literal_token(const ParseStream& s);  // "string literal"
bool peek_int_literal_token(const ParseStream& s);     // "integer literal"
bool peek_ident_token(const ParseStream& s);           // "identifier"
bool peek_comma_token(const ParseStream& s);           // "`,`"

bool is_keyword(std::string_view text);

// Leftover rule of a whole-input parse: after the parser succeeded, tokens
// left inside a group it entered fail with "unexpected token, expected `)`"
// (or `}`, `]`) at the first of them, tokens left at the top level with
// "unexpected token". The parser's own error comes first.
template <class T, class F>
Result<T> parse_whole(const TokenStream& tokens, F&& parser, Span scope_span = Span::call_site()) {
    ParseStream s(tokens, scope_span);
    Result<T> result = parser(s);
    if (!result.ok()) return result;
    if (std::optional<SyntaxError> leftover = s.take_leftover_error()) return std::move(*leftover);
    if (!s.at_end()) return SyntaxError(s.error_span(), "unexpected token");
    return result;
}

}  // namespace qv
