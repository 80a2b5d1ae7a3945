// The token model: the compiler's token trees as plain values.
//
// A span is an id into the table that the Rust side of the bridge keeps (id 0
// is the call site). Tokens made by our own lexer carry a source position as
// well, so that tests can say where an error stands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qv {

struct Span {
    uint32_t id = 0;
    uint32_t line = 0;    // 1-based; 0 when the span has no source position
    uint32_t column = 0;  // 1-based, in bytes
    static constexpr Span call_site() { return Span{}; }
    bool is_call_site() const { return id == 0 && line == 0 && column == 0; }
    friend bool operator==(const Span&, const Span&) = default;
};

// Spans of one procedural-macro call cannot be joined; the joined span of a
// token sequence is therefore the span of its first token.
inline Span join_spans(Span first, Span /*last*/) { return first; }

enum class Delimiter : uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : uint8_t { Alone, Joint };

struct Ident {
    std::string text;  // as printed: a raw identifier keeps its `r#`
    Span span;
    bool is_raw() const { return text.size() > 2 && text[0] == 'r' && text[1] == '#'; }
};

struct Punct {
    char ch = 0;
    Spacing spacing = Spacing::Alone;
    Span span;
};

struct Literal {
    std::string text;  // the literal's source text, quotes, prefixes and suffixes included
    Span span;
};

class TokenTree;

// An owned sequence of token trees. Copies are cheap: the trees are shared
// and copied only when a shared stream is changed.
class TokenStream {
public:
    TokenStream();
    explicit TokenStream(std::vector<TokenTree> trees);
    TokenStream(const TokenStream&) = default;
    TokenStream(TokenStream&& other) noexcept;
    TokenStream& operator=(const TokenStream&) = default;
    TokenStream& operator=(TokenStream&& other) noexcept;
    // Destroys nested groups without recursion, so that streams nested
    // thousands of levels deep do not exhaust the stack.
    ~TokenStream();

    size_t size() const;
    bool empty() const;
    const TokenTree& operator[](size_t i) const;
    const TokenTree* begin() const;
    const TokenTree* end() const;

    void push(TokenTree tree);
    void append(const TokenStream& other);
    void reserve(size_t n);
    // Mutable access; unshares the trees first.
    std::vector<TokenTree>& trees_mut();

private:
    std::shared_ptr<std::vector<TokenTree>> trees_;
};

struct Group {
    Delimiter delimiter = Delimiter::None;
    TokenStream stream;
    Span span;   // the whole group
    Span open;   // the opening delimiter
    Span close;  // the closing delimiter
};

class TokenTree : public std::variant<Group, Ident, Punct, Literal> {
public:
    using variant::variant;
    const Group* group() const { return std::get_if<Group>(this); }
    const Ident* ident() const { return std::get_if<Ident>(this); }
    const Punct* punct() const { return std::get_if<Punct>(this); }
    const Literal* literal() const { return std::get_if<Literal>(this); }
    Group* group() { return std::get_if<Group>(this); }
    Ident* ident() { return std::get_if<Ident>(this); }
    Punct* punct() { return std::get_if<Punct>(this); }
    Literal* literal() { return std::get_if<Literal>(this); }
    // The span of the token; for a group the span of the whole group.
    Span span() const;
    // Where an error about this token stands: a group's opening delimiter.
    Span error_span() const;
};

// Token-for-token equality that ignores spans.
bool equal_ignoring_spans(const TokenStream& a, const TokenStream& b);
bool equal_ignoring_spans(const TokenTree& a, const TokenTree& b);

// Gives every token of the stream (groups and their contents included) the span.
TokenStream respan(const TokenStream& stream, Span span);

}  // namespace qv
