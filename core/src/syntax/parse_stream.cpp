/*
 * Lets parsers read a token stream through positions in a flat array instead of walking a tree.
 * TokenBuffer lays out the tokens once; a Cursor looks at a position without changing it, and
 * ParseStream moves its own position when a parse method succeeds. A group's content gets a stream
 * over the same buffer, sharing nesting depth and a leftover error with its parent, while a fork
 * has its own leftover error until advance_to adopts it. Destroying a group stream with unread
 * tokens records that error if none is held, so take_leftover_error should be asked after the
 * group streams are gone.
 */
#include "syntax/parse_stream.h"

#include <algorithm>
#include <array>

#include "syntax/literal.h"

namespace qv {

// ---------------------------------------------------------------------------
// The flat buffer

namespace {
struct Entry {
    enum Kind : uint8_t { Leaf, Open, Close };
    Kind kind;
    uint32_t other;          // Open: index of its Close; Close: index of its Open
    const TokenTree* tree;   // the leaf, or the group
};
}  // namespace

// Tokens in source order, with a group as an Open and a Close entry around its content. `a (b) c`
// becomes Leaf, Open, Leaf, Close, Leaf at 0 to 4; the Open holds 3 and the Close holds 1, so a
// group is skipped in one step.
class TokenBuffer {
public:
    explicit TokenBuffer(const TokenStream& tokens) : root_(tokens) {
        // An explicit stack replaces recursion, so deeply nested groups do not use up the call
        // stack here.
        struct Frame {
            const TokenStream* stream;
            size_t next;
            uint32_t open;  // index of the Open entry; unused for the root
        };
        std::vector<Frame> stack{{&root_, 0, 0}};
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next == top.stream->size()) {
                // `top` refers into the stack and dies with pop_back, so its value is copied
                // first.
                uint32_t open = top.open;
                bool is_root = stack.size() == 1;
                stack.pop_back();
                if (!is_root) {
                    uint32_t close = static_cast<uint32_t>(entries_.size());
                    entries_.push_back(Entry{Entry::Close, open, entries_[open].tree});
                    entries_[open].other = close;
                }
                continue;
            }
            // `next` must advance before the push_back below, which may move the frames and
            // invalidate `top`.
            const TokenTree& tree = (*top.stream)[top.next++];
            if (const Group* g = tree.group()) {
                uint32_t open = static_cast<uint32_t>(entries_.size());
                entries_.push_back(Entry{Entry::Open, 0, &tree});
                stack.push_back(Frame{&g->stream, 0, open});
            } else {
                entries_.push_back(Entry{Entry::Leaf, 0, &tree});
            }
        }
    }

    uint32_t size() const { return static_cast<uint32_t>(entries_.size()); }
    const Entry& operator[](uint32_t i) const { return entries_[i]; }

private:
    TokenStream root_;
    std::vector<Entry> entries_;
};

namespace {
// Holds for both ends of a group without delimiters. A Leaf is ruled out first because it has no
// group to read.
bool is_invisible(const Entry& e) {
    return e.kind != Entry::Leaf && e.tree->group()->delimiter == Delimiter::None;
}
}  // namespace

// ---------------------------------------------------------------------------
// Cursor

uint32_t Cursor::skip_invisible() const {
    // Steps over the ends of undelimited groups, going in as well as out, so their tokens read as
    // if they stood in the surrounding stream. Several in a row are passed, up to the end of the
    // scope.
    uint32_t p = pos_;
    while (p < end_ && is_invisible((*buf_)[p])) ++p;
    return p;
}

// Returns a leaf or a group with visible delimiters, never an undelimited group, since its Open is
// skipped. ident(), punct(), literal() and group() inherit this.
const TokenTree* Cursor::token_tree() const {
    uint32_t p = skip_invisible();
    if (p >= end_) return nullptr;
    return (*buf_)[p].tree;
}

const Ident* Cursor::ident() const {
    const TokenTree* t = token_tree();
    return t ? t->ident() : nullptr;
}

const Punct* Cursor::punct() const {
    const TokenTree* t = token_tree();
    return t ? t->punct() : nullptr;
}

const Literal* Cursor::literal() const {
    const TokenTree* t = token_tree();
    return t ? t->literal() : nullptr;
}

const Group* Cursor::group() const {
    const TokenTree* t = token_tree();
    return t ? t->group() : nullptr;
}

const Group* Cursor::invisible_group() const {
    // Tests the entry at `pos_` itself; skipping first would step into the very group that is
    // asked for.
    if (pos_ >= end_) return nullptr;
    const Entry& e = (*buf_)[pos_];
    if (e.kind == Entry::Open && is_invisible(e)) return e.tree->group();
    return nullptr;
}

Cursor Cursor::next() const {
    uint32_t p = skip_invisible();
    if (p >= end_) return Cursor(buf_, end_, end_);
    const Entry& e = (*buf_)[p];
    // A visible group is passed as one token: in `a (b) c`, the Open at 1 has its Close at 3, so
    // the next position is 4.
    uint32_t after = e.kind == Entry::Open ? e.other + 1 : p + 1;
    return Cursor(buf_, after, end_);
}

Cursor Cursor::skip_invisible_group() const {
    if (!invisible_group()) return *this;
    return Cursor(buf_, (*buf_)[pos_].other + 1, end_);
}

std::optional<Span> Cursor::span() const {
    const TokenTree* t = token_tree();
    if (!t) return std::nullopt;
    return t->error_span();
}

// Matches an operator character by character: each one but the last must be Joint, so `->` does
// not match `- >`. The spacing of the last is ignored, so `=` also matches the start of `==`, and
// callers that tell them apart must try the longer one first. An empty `chars` matches anywhere.
bool Cursor::is_punct(std::string_view chars) const {
    uint32_t p = skip_invisible();
    for (size_t i = 0; i < chars.size(); ++i, ++p) {
        if (p >= end_) return false;
        const Entry& e = (*buf_)[p];
        if (e.kind != Entry::Leaf) return false;
        const Punct* punct = e.tree->punct();
        if (!punct || punct->ch != chars[i]) return false;
        if (i + 1 < chars.size() && punct->spacing != Spacing::Joint) return false;
    }
    return true;
}

bool Cursor::is_ident(std::string_view text) const {
    const Ident* id = ident();
    return id && id->text == text;
}

std::string PunctToken::text() const {
    std::string s;
    for (uint8_t i = 0; i < len; ++i) s.push_back(chars[i].ch);
    return s;
}

// ---------------------------------------------------------------------------
// ParseStream

struct ParseStream::Shared {
    // Counts levels entered and not yet left, over a stream, its group streams and its forks
    // together.
    uint32_t depth = 0;
};

// Held through a shared pointer so that a group stream's destructor can leave an error for its
// parent to find.
struct ParseStream::Leftover {
    std::optional<SyntaxError> error;
};

// The root stream does not record leftovers; its `end_` lies past the last entry, where the
// destructor would find no Close entry to read.
ParseStream::ParseStream(const TokenStream& tokens, Span scope_span)
    : buf_(std::make_shared<TokenBuffer>(tokens)),
      pos_(0),
      end_(buf_->size()),
      scope_span_(scope_span),
      shared_(std::make_shared<Shared>()),
      leftover_(std::make_shared<Leftover>()),
      records_leftover_(false) {}

ParseStream::ParseStream(std::shared_ptr<const TokenBuffer> buf, uint32_t pos, uint32_t end, Span scope_span,
                         std::shared_ptr<Shared> shared, std::shared_ptr<Leftover> leftover, bool records_leftover)
    : buf_(std::move(buf)),
      pos_(pos),
      end_(end),
      scope_span_(scope_span),
      shared_(std::move(shared)),
      leftover_(std::move(leftover)),
      records_leftover_(records_leftover) {}

ParseStream::ParseStream(ParseStream&& other) noexcept
    : buf_(std::move(other.buf_)),
      pos_(other.pos_),
      end_(other.end_),
      scope_span_(other.scope_span_),
      shared_(std::move(other.shared_)),
      leftover_(std::move(other.leftover_)),
      records_leftover_(other.records_leftover_) {
    // The duty to report leftovers passes to the new stream, which lets a group stream be returned
    // by value without its old shell reporting.
    other.records_leftover_ = false;
}

ParseStream::~ParseStream() {
    if (!records_leftover_ || !buf_ || !leftover_ || leftover_->error) return;
    Cursor c = cursor();
    if (c.eof()) return;
    // The scope of a group stream ends at the group's closing entry.
    const Group* g = (*buf_)[end_].tree->group();
    const char* expected = "unexpected token";
    switch (g->delimiter) {
        case Delimiter::Parenthesis: expected = "unexpected token, expected `)`"; break;
        case Delimiter::Brace: expected = "unexpected token, expected `}`"; break;
        case Delimiter::Bracket: expected = "unexpected token, expected `]`"; break;
        case Delimiter::None: break;
    }
    leftover_->error = SyntaxError(*c.span(), expected);
}

ParseStream ParseStream::fork() const {
    // The trial has its own Leftover, so a fork that is thrown away leaves no error here. Depth is
    // shared, and the fork does not report its own unread tokens.
    return ParseStream(buf_, pos_, end_, scope_span_, shared_, std::make_shared<Leftover>(), false);
}

void ParseStream::advance_to(const ParseStream& fork) {
    // Positions are bare indices, so the fork must come from a stream over the same buffer and
    // scope.
    pos_ = fork.pos_;
    // Adopting the fork also adopts an error from groups read through it, unless this stream
    // already holds one.
    if (fork.leftover_ != leftover_ && fork.leftover_->error && !leftover_->error) {
        leftover_->error = fork.leftover_->error;
    }
}

void ParseStream::advance_to(Cursor cursor) { pos_ = cursor.pos_; }

std::optional<SyntaxError> ParseStream::take_leftover_error() const { return leftover_->error; }

Span ParseStream::error_span() const {
    // At the end there is no token to blame, so the scope's span is used: for a group stream, its
    // closing delimiter.
    if (std::optional<Span> s = cursor().span()) return *s;
    return scope_span_;
}

SyntaxError ParseStream::error(std::string_view message) const {
    if (at_end()) return SyntaxError(scope_span_, "unexpected end of input, " + std::string(message));
    return SyntaxError(error_span(), std::string(message));
}

SyntaxError ParseStream::error_without_prefix(std::string_view message) const {
    return SyntaxError(error_span(), std::string(message));
}

// Identifiers -----------------------------------------------------------

bool is_keyword(std::string_view text) {
    // Reserved words and `_` cannot be plain identifiers. Contextual words such as `union` are
    // absent, so parse_ident accepts them.
    static constexpr std::array<std::string_view, 52> keywords = {
        "abstract", "as",     "async",   "await",    "become", "box",     "break",  "const",   "continue",
        "crate",    "do",     "dyn",     "else",     "enum",   "extern",  "false",  "final",   "fn",
        "for",      "if",     "impl",    "in",       "let",    "loop",    "macro",  "match",   "mod",
        "move",     "mut",    "override", "priv",    "pub",    "ref",     "return", "Self",    "self",
        "static",   "struct", "super",   "trait",    "true",   "try",     "type",   "typeof",  "unsafe",
        "unsized",  "use",    "virtual", "where",    "while",  "yield",   "_"};
    return std::find(keywords.begin(), keywords.end(), text) != keywords.end();
}

bool ParseStream::peek_ident() const {
    const Ident* id = cursor().ident();
    return id && !is_keyword(id->text);
}

bool ParseStream::peek_any_ident() const { return cursor().ident() != nullptr; }

bool ParseStream::peek_keyword(std::string_view word) const { return cursor().is_ident(word); }

Result<Ident> ParseStream::parse_ident() {
    Cursor c = cursor();
    const Ident* id = c.ident();
    if (!id) return error("expected identifier");
    // A keyword fails at its own span and the position does not move, so the caller can still try
    // something else.
    if (is_keyword(id->text)) {
        return SyntaxError(id->span, "expected identifier, found keyword `" + id->text + "`");
    }
    advance_to(c.next());
    return *id;
}

Result<Ident> ParseStream::parse_any_ident() {
    Cursor c = cursor();
    const Ident* id = c.ident();
    if (!id) return error("expected ident");
    advance_to(c.next());
    return *id;
}

Result<Ident> ParseStream::parse_keyword(std::string_view word) {
    Cursor c = cursor();
    if (!c.is_ident(word)) return error("expected `" + std::string(word) + "`");
    Ident id = *c.ident();
    advance_to(c.next());
    return id;
}

std::optional<Ident> ParseStream::parse_optional_ident() {
    if (!peek_ident()) return std::nullopt;
    Cursor c = cursor();
    Ident id = *c.ident();
    advance_to(c.next());
    return id;
}

// Punctuation -------------------------------------------------------------

bool ParseStream::peek_punct(std::string_view chars) const { return cursor().is_punct(chars); }

Result<PunctToken> ParseStream::parse_punct(std::string_view chars) {
    if (std::optional<PunctToken> p = parse_optional_punct(chars)) return *p;
    return error_without_prefix("expected `" + std::string(chars) + "`");
}

std::optional<PunctToken> ParseStream::parse_optional_punct(std::string_view chars) {
    Cursor c = cursor();
    // is_punct accepts an empty string, which would yield a token of length 0, so that is refused
    // here.
    if (chars.empty() || chars.size() > 3 || !c.is_punct(chars)) return std::nullopt;
    PunctToken token;
    for (size_t i = 0; i < chars.size(); ++i) {
        token.chars[i] = *c.punct();
        c = c.next();
    }
    token.len = static_cast<uint8_t>(chars.size());
    advance_to(c);
    return token;
}

// Literals ----------------------------------------------------------------

bool ParseStream::peek_literal() const { return cursor().literal() != nullptr; }

bool ParseStream::peek_string_literal() const {
    const Literal* lit = cursor().literal();
    if (!lit) return false;
    LiteralKind kind = literal_kind(lit->text);
    return kind == LiteralKind::Str || kind == LiteralKind::RawStr;
}

bool ParseStream::peek_int_literal() const {
    Cursor c = cursor();
    if (const Punct* p = c.punct(); p && p->ch == '-') c = c.next();
    const Literal* lit = c.literal();
    return lit && literal_kind(lit->text) == LiteralKind::Int;
}

Result<Literal> ParseStream::parse_literal() {
    Cursor c = cursor();
    const Literal* lit = c.literal();
    if (!lit) return error("expected literal");
    advance_to(c.next());
    return *lit;
}

Result<StringLit> ParseStream::parse_string_literal() {
    if (!peek_string_literal()) return error("expected string literal");
    Cursor c = cursor();
    const Literal* lit = c.literal();
    std::optional<std::string> value = string_literal_value(lit->text);
    advance_to(c.next());
    return StringLit{*lit, value ? std::move(*value) : std::string()};
}

Result<IntLit> ParseStream::parse_int_literal() {
    if (!peek_int_literal()) return error("expected integer literal");
    Cursor c = cursor();
    IntLit out;
    if (const Punct* p = c.punct(); p && p->ch == '-') {
        out.minus = *p;
        c = c.next();
    }
    out.token = *c.literal();
    std::optional<std::string> digits = integer_literal_digits(out.token.text);
    // `-0x10` gives `-16`: the digits never carry a sign of their own.
    out.base10_digits = (out.minus ? "-" : "") + (digits ? *digits : std::string());
    advance_to(c.next());
    return out;
}

// Groups ------------------------------------------------------------------

ParseStream ParseStream::enter_group(uint32_t open_index) {
    const Entry& e = (*buf_)[open_index];
    const Group* g = e.tree->group();
    // For an Open at 1 with its Close at 3, the content covers entry 2 only and its `end_` is the
    // Close, which the destructor reads to find the delimiter.
    ParseStream content(buf_, open_index + 1, e.other, g->close, shared_, leftover_, true);
    pos_ = e.other + 1;
    return content;
}

bool ParseStream::peek_group(Delimiter delimiter) const {
    const Group* g = cursor().group();
    return g && g->delimiter == delimiter;
}

Result<GroupStream> ParseStream::parse_group(Delimiter delimiter) {
    if (!peek_group(delimiter)) {
        switch (delimiter) {
            case Delimiter::Parenthesis: return error("expected parentheses");
            case Delimiter::Brace: return error("expected curly braces");
            case Delimiter::Bracket: return error("expected square brackets");
            case Delimiter::None: return error("expected invisible group");
        }
    }
    return parse_any_group();
}

Result<GroupStream> ParseStream::parse_any_group() {
    Cursor c = cursor();
    const Group* g = c.group();
    if (!g) return error("expected delimiter");
    // group() may have looked past undelimited group ends, so the index has to be found the same
    // way.
    uint32_t open = c.skip_invisible();
    DelimSpans spans{g->delimiter, g->span, g->open, g->close};
    return GroupStream{spans, enter_group(open)};
}

bool ParseStream::peek_invisible_group() const { return cursor().invisible_group() != nullptr; }

Result<GroupStream> ParseStream::parse_invisible_group() {
    const Group* g = cursor().invisible_group();
    if (!g) return error("expected invisible group");
    DelimSpans spans{g->delimiter, g->span, g->open, g->close};
    return GroupStream{spans, enter_group(pos_)};
}

// Token trees ---------------------------------------------------------------

Result<TokenTree> ParseStream::parse_token_tree() {
    // A visible group is taken whole as one tree; an undelimited one is entered, and the tokens
    // inside come one by one.
    Cursor c = cursor();
    const TokenTree* t = c.token_tree();
    if (!t) return error("expected token tree");
    advance_to(c.next());
    return *t;
}

TokenStream ParseStream::parse_rest() {
    std::vector<TokenTree> out;
    // Walks the entries directly instead of through a Cursor, so undelimited groups ahead are kept
    // as groups.
    uint32_t p = pos_;
    while (p < end_) {
        const Entry& e = (*buf_)[p];
        if (e.kind == Entry::Leaf) {
            out.push_back(*e.tree);
            ++p;
        } else if (e.kind == Entry::Open) {
            out.push_back(*e.tree);
            p = e.other + 1;
        } else {
            ++p;  // the end of an invisible group that the cursor had stepped into
        }
    }
    pos_ = end_;
    return TokenStream(std::move(out));
}

// Nesting -------------------------------------------------------------------

Status ParseStream::enter_nesting() {
    // A refused call does not count, so leave_nesting must follow successful calls only.
    if (shared_->depth >= kMaxNesting) return error_without_prefix("nesting is too deep to parse");
    ++shared_->depth;
    return ok_status();
}

void ParseStream::leave_nesting() {
    // The test keeps the unsigned counter from wrapping below 0.
    if (shared_->depth > 0) --shared_->depth;
}

// ---------------------------------------------------------------------------
// Lookahead

bool Lookahead::peek(PeekFn test, std::string_view display_text) {
    // Failed alternatives are remembered in the order tried, and error() lists them; a match adds
    // nothing.
    if (test(s_)) return true;
    tried_.push_back(display_text);
    return false;
}

SyntaxError Lookahead::error() const {
    std::string message;
    if (tried_.empty()) {
        if (s_.at_end()) return SyntaxError(s_.scope_span(), "unexpected end of input");
        return SyntaxError(s_.error_span(), "unexpected token");
    }
    if (tried_.size() == 1) {
        message = "expected " + std::string(tried_[0]);
    } else if (tried_.size() == 2) {
        message = "expected " + std::string(tried_[0]) + " or " + std::string(tried_[1]);
    } else {
        message = "expected one of: ";
        for (size_t i = 0; i < tried_.size(); ++i) {
            if (i) message += ", ";
            message += tried_[i];
        }
    }
    // ParseStream::error adds the end-of-input prefix when no token is left.
    return s_.error(message);
}

bool peek_string_literal_token(const ParseStream& s) { return s.peek_string_literal(); }
bool peek_int_literal_token(const ParseStream& s) { return s.peek_int_literal(); }
bool peek_ident_token(const ParseStream& s) { return s.peek_ident(); }
bool peek_comma_token(const ParseStream& s) { return s.peek_punct(","); }

}  // namespace qv
