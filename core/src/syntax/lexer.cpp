/*
 * Turns source text into a tree of tokens in one forward pass. After the encoding check and the
 * removal of a shebang line, trivia and tokens are read in turn, each reader moving the shared
 * position past what it took. An opening delimiter pushes a frame, tokens land in the innermost
 * frame, and the matching closer pops it and adds it as a group to the frame below. Literals are
 * checked for valid escapes but keep their source spelling apart from line endings. The first
 * error ends the pass.
 */
#include "syntax/lexer.h"

#include <string>
#include <utility>
#include <vector>

#include "syntax/char_class.h"
#include "syntax/quote.h"
#include "syntax/unescape.h"
#include "syntax/utf8.h"

namespace qv {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Identifiers that `r#` cannot make raw.
bool reserved_raw_name(std::string_view name) {
    return name == "_" || name == "crate" || name == "self" || name == "Self" || name == "super";
}

// A literal's text with every CR LF pair turned into LF, as the compiler
// normalizes line endings before it lexes.
std::string normalized_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out.push_back(text[i]);
    }
    return out;
}

std::string describe_char(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
    static const char* hex = "0123456789abcdef";
    std::string digits;
    // Hex digits are taken from the low end and put in front, so 0xA0 grows from 0 to a0. The
    // empty test lets code point 0 still yield one digit.
    for (char32_t v = c; v != 0 || digits.empty(); v >>= 4) digits.insert(digits.begin(), hex[v & 15]);
    return "\\u{" + digits + "}";
}

char delimiter_char(Delimiter d, bool open) {
    switch (d) {
        case Delimiter::Parenthesis: return open ? '(' : ')';
        case Delimiter::Bracket: return open ? '[' : ']';
        case Delimiter::Brace: return open ? '{' : '}';
        case Delimiter::None: break;
    }
    return ' ';
}

// Holds the cursor, the line count and the stack of open groups. An object serves one run, since
// run moves the collected trees out and leaves the position at the end. The source is only viewed
// and has to outlive the object.
class Lexer {
public:
    explicit Lexer(std::string_view source) : src_(source) {}

    Result<TokenStream> run() {
        if (src_.substr(0, 3) == "\xEF\xBB\xBF") {
            pos_ = 3;
            line_cursor_ = line_start_ = content_start_ = 3;
        }
        // Comes before anything that decodes: the later scans step by the decoded length, and an
        // invalid sequence has length 0, which could stall them.
        if (Status s = check_utf8(); !s.ok()) return std::move(s).take_error();
        skip_shebang();
        // The root frame collects the top-level tokens. close_group refuses to pop it, so push has
        // a frame to write to throughout.
        frames_.push_back(Frame{});
        while (true) {
            QV_TRY(skip_trivia());
            if (pos_ >= src_.size()) break;
            QV_TRY(token());
        }
        if (frames_.size() > 1) {
            const Frame& open = frames_.back();
            return SyntaxError(open.open, std::string("unclosed delimiter: `") +
                                              delimiter_char(open.delimiter, true) + "`");
        }
        return TokenStream(std::move(frames_.front().trees));
    }

private:
    struct Frame {
        Delimiter delimiter = Delimiter::None;
        Span open;
        std::vector<TokenTree> trees;
    };

    // Source access -------------------------------------------------------

    char at(size_t p) const { return p < src_.size() ? src_[p] : '\0'; }
    bool starts_with(size_t p, std::string_view s) const { return p <= src_.size() && src_.substr(p).substr(0, s.size()) == s; }
    // The code point at `p` (the source is valid UTF-8); NUL at the end.
    DecodedChar char_at(size_t p) const {
        // Length 0 marks the end of the source, and callers test it to tell that from a real NUL
        // character.
        if (p >= src_.size()) return {0, 0};
        return decode_utf8(src_, p);
    }
    bool ident_start_at(size_t p) const { return p < src_.size() && is_ident_start(char_at(p).code_point); }
    // Accepts continuing characters from the first one on, digits included, so callers check the
    // start themselves. Returns p unchanged when nothing matches.
    size_t ident_end(size_t p) const {
        while (p < src_.size()) {
            DecodedChar d = char_at(p);
            if (!is_ident_continue(d.code_point)) break;
            p += d.length;
        }
        return p;
    }

    Span span_at(size_t offset) {
        // Counting goes on from where the last call stopped, which keeps the whole pass linear
        // because tokens are placed in source order. A smaller offset cannot be reached forwards,
        // so the count restarts.
        if (offset < line_cursor_) {
            line_cursor_ = line_start_ = content_start_;
            line_ = 1;
        }
        for (; line_cursor_ < offset && line_cursor_ < src_.size(); ++line_cursor_) {
            if (src_[line_cursor_] == '\n') {
                ++line_;
                line_start_ = line_cursor_ + 1;
            }
        }
        uint32_t column = offset >= line_start_ ? static_cast<uint32_t>(offset - line_start_ + 1) : 1;
        return Span{static_cast<uint32_t>(offset + 1), line_, column};
    }

    SyntaxError error_at(size_t offset, std::string message) { return SyntaxError(span_at(offset), std::move(message)); }

    void push(TokenTree tree) { frames_.back().trees.push_back(std::move(tree)); }

    // Whole-input checks ---------------------------------------------------

    Status check_utf8() {
        for (size_t p = 0; p < src_.size();) {
            if (static_cast<unsigned char>(src_[p]) < 0x80) {
                ++p;
                continue;
            }
            DecodedChar d = decode_utf8(src_, p);
            if (d.length == 0) return error_at(p, "invalid UTF-8 in source text");
            p += d.length;
        }
        return ok_status();
    }

    // A first line starting with `#!` is dropped, unless the next token
    // after whitespace and plain comments is `[` (an inner attribute).
    void skip_shebang() {
        if (!starts_with(pos_, "#!")) return;
        size_t p = pos_ + 2;
        while (p < src_.size()) {
            DecodedChar d = char_at(p);
            if (is_rust_whitespace(d.code_point)) {
                p += d.length;
            } else if (starts_with(p, "//") && line_doc_style(p) == DocStyle::None) {
                while (p < src_.size() && src_[p] != '\n') ++p;
            } else if (starts_with(p, "/*") && block_doc_style(p) == DocStyle::None) {
                std::optional<size_t> end = block_comment_end(p);
                if (!end) break;
                p = *end;
            } else {
                break;
            }
        }
        if (at(p) == '[') return;
        while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
    }

    // Comments and whitespace ----------------------------------------------

    enum class DocStyle { None, Outer, Inner };

    // `///` (but not `////`) and `//!`.
    DocStyle line_doc_style(size_t p) const {
        if (at(p + 2) == '!') return DocStyle::Inner;
        if (at(p + 2) == '/' && at(p + 3) != '/') return DocStyle::Outer;
        return DocStyle::None;
    }
    // `/**` (but not `/***` or `/**/`) and `/*!`.
    DocStyle block_doc_style(size_t p) const {
        if (at(p + 2) == '!') return DocStyle::Inner;
        if (at(p + 2) == '*' && at(p + 3) != '*' && at(p + 3) != '/') return DocStyle::Outer;
        return DocStyle::None;
    }
    // The end of the (nested) block comment that starts at `p`.
    std::optional<size_t> block_comment_end(size_t p) const {
        // Scanning starts behind the opener, so its star cannot also serve as part of a closer.
        // Each inner opener raises the depth, and only the closer that brings it to 0 ends the
        // comment.
        size_t depth = 1;
        for (p += 2; p < src_.size();) {
            if (src_[p] == '/' && at(p + 1) == '*') {
                ++depth;
                p += 2;
            } else if (src_[p] == '*' && at(p + 1) == '/') {
                p += 2;
                if (--depth == 0) return p;
            } else {
                ++p;
            }
        }
        return std::nullopt;
    }

    Status skip_trivia() {
        while (pos_ < src_.size()) {
            unsigned char c = static_cast<unsigned char>(src_[pos_]);
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                ++pos_;
            } else if (c >= 0x80 && is_rust_whitespace(char_at(pos_).code_point)) {
                pos_ += char_at(pos_).length;
            } else if (c == '/' && at(pos_ + 1) == '/') {
                QV_TRY(line_comment());
            } else if (c == '/' && at(pos_ + 1) == '*') {
                QV_TRY(block_comment());
            } else {
                break;
            }
        }
        return ok_status();
    }

    Status line_comment() {
        size_t start = pos_;
        size_t end = src_.find('\n', start);
        if (end == std::string_view::npos) end = src_.size();
        pos_ = end;
        DocStyle style = line_doc_style(start);
        if (style == DocStyle::None) return ok_status();
        size_t text_end = end;
        // The CR goes only when a line break follows. A CR at the very end of the source stays and
        // is refused as a bare one.
        if (text_end < src_.size() && text_end > start + 3 && src_[text_end - 1] == '\r') --text_end;
        return doc_comment(start, style, start + 3, text_end);
    }

    Status block_comment() {
        size_t start = pos_;
        std::optional<size_t> end = block_comment_end(start);
        if (!end) return error_at(start, "unterminated block comment");
        pos_ = *end;
        DocStyle style = block_doc_style(start);
        if (style == DocStyle::None) return ok_status();
        // Three opening and two closing bytes are cut off. The shortest doc comment has five
        // bytes, giving an empty text; a four-byte comment would cross the two offsets, and
        // block_doc_style never classes it as documentation.
        return doc_comment(start, style, start + 3, *end - 2);
    }

    // A doc comment becomes `#[doc = "text"]` (`#![...]` for an inner one),
    // every token at the comment's span.
    Status doc_comment(size_t start, DocStyle style, size_t text_begin, size_t text_end) {
        std::string_view raw = src_.substr(text_begin, text_end - text_begin);
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\r' && !(i + 1 < raw.size() && raw[i + 1] == '\n')) {
                return error_at(text_begin + i, "bare CR not allowed in doc comment");
            }
        }
        Span span = span_at(start);
        push(Punct{'#', Spacing::Alone, span});
        if (style == DocStyle::Inner) push(Punct{'!', Spacing::Alone, span});
        std::vector<TokenTree> attr;
        attr.push_back(Ident{"doc", span});
        attr.push_back(Punct{'=', Spacing::Alone, span});
        attr.push_back(Literal{string_literal_text(normalized_text(raw)), span});
        push(Group{Delimiter::Bracket, TokenStream(std::move(attr)), span, span, span});
        return ok_status();
    }

    // Tokens ---------------------------------------------------------------

    Status token() {
        // Runs only after skip_trivia with input left, so c is a real character and a slash here
        // cannot open a comment.
        char c = src_[pos_];
        if (c == '\'') return lifetime_or_char();
        if (c == '"') return quoted_string(pos_, pos_, EscapeMode::Str, "unterminated double quote string");
        if (is_digit(c)) return number();
        if (ident_start_at(pos_)) return ident_or_prefixed_literal();
        switch (c) {
            case '(': return open_group(Delimiter::Parenthesis);
            case '[': return open_group(Delimiter::Bracket);
            case '{': return open_group(Delimiter::Brace);
            case ')': return close_group(Delimiter::Parenthesis);
            case ']': return close_group(Delimiter::Bracket);
            case '}': return close_group(Delimiter::Brace);
            default: break;
        }
        if (is_punct_char(c)) {
            // Joint when the next character starts another punctuation token
            // (a `/` that starts a comment does not).
            char next = at(pos_ + 1);
            // Every punctuation character is its own token, so += becomes a Joint + and an Alone =
            // when a space follows. A quote is no punctuation character, so the & in &'a is Alone.
            bool joint = is_punct_char(next) && !(next == '/' && (at(pos_ + 2) == '/' || at(pos_ + 2) == '*'));
            push(Punct{c, joint ? Spacing::Joint : Spacing::Alone, span_at(pos_)});
            ++pos_;
            return ok_status();
        }
        return error_at(pos_, "unknown start of token: " + describe_char(char_at(pos_).code_point));
    }

    Status open_group(Delimiter delimiter) {
        frames_.push_back(Frame{delimiter, span_at(pos_), {}});
        ++pos_;
        return ok_status();
    }

    Status close_group(Delimiter delimiter) {
        if (frames_.size() == 1) {
            return error_at(pos_, std::string("unexpected closing delimiter: `") + delimiter_char(delimiter, false) + "`");
        }
        if (frames_.back().delimiter != delimiter) {
            return error_at(pos_, std::string("mismatched closing delimiter: `") + delimiter_char(delimiter, false) + "`");
        }
        Span close = span_at(pos_);
        ++pos_;
        // The frame has to be popped before the push, so that the group lands in the enclosing
        // frame.
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        push(Group{delimiter, TokenStream(std::move(frame.trees)), frame.open, frame.open, close});
        return ok_status();
    }

    Status ident_or_prefixed_literal() {
        size_t start = pos_;
        size_t end = ident_end(start);
        std::string_view word = src_.substr(start, end - start);
        char next = at(end);
        // Tested before the raw string, which also starts with r#. An identifier start after the #
        // decides: r#type is an identifier, while r#"a"# is a string.
        if (word == "r" && next == '#' && ident_start_at(end + 1)) return raw_ident(start);
        if (word == "r" && (next == '#' || next == '"')) return raw_string(start, end, EscapeMode::Str);
        if (word == "br" && (next == '#' || next == '"')) return raw_string(start, end, EscapeMode::ByteStr);
        if (word == "cr" && (next == '#' || next == '"')) return raw_string(start, end, EscapeMode::CStr);
        if (word == "b" && next == '"') return quoted_string(start, end, EscapeMode::ByteStr, "unterminated double quote byte string");
        if (word == "c" && next == '"') return quoted_string(start, end, EscapeMode::CStr, "unterminated C string");
        if (word == "b" && next == '\'') return char_literal(start, end, EscapeMode::Byte);
        // Any other word touching #, " or ' is refused, so foo"x" is an error while foo "x" with a
        // space gives two tokens.
        if (next == '#' || next == '"' || next == '\'') return error_at(start, "prefix `" + std::string(word) + "` is unknown");
        push(Ident{std::string(word), span_at(start)});
        pos_ = end;
        return ok_status();
    }

    Status raw_ident(size_t start) {
        size_t name_start = start + 2;
        size_t end = ident_end(name_start);
        std::string_view name = src_.substr(name_start, end - name_start);
        if (reserved_raw_name(name)) return error_at(start, "`" + std::string(name) + "` cannot be a raw identifier");
        push(Ident{"r#" + std::string(name), span_at(start)});
        pos_ = end;
        return ok_status();
    }

    // A literal's optional suffix (an identifier) and the literal token.
    Status finish_literal(size_t start, size_t end) {
        // The suffix becomes part of the literal: for 1u8 the digits end at 1 and the suffix at 3,
        // giving one token with the text 1u8.
        size_t suffix_end = ident_start_at(end) ? ident_end(end) : end;
        if (src_.substr(end, suffix_end - end) == "_") return error_at(end, "underscore literal suffix is not allowed");
        push(Literal{normalized_text(src_.substr(start, suffix_end - start)), span_at(start)});
        pos_ = suffix_end;
        return ok_status();
    }

    Status escape_error(size_t start, size_t body_start, const EscapeError& e) {
        // The error's offset counts from the literal's body. Without one, the error goes to the
        // literal's start.
        return error_at(e.offset ? body_start + *e.offset : start, e.message);
    }

    // `"..."`, `b"..."`, `c"..."`: `quote` is the position of the opening quote.
    Status quoted_string(size_t start, size_t quote, EscapeMode mode, const char* unterminated) {
        size_t p = quote + 1;
        while (p < src_.size() && src_[p] != '"') {
            // Steps over an escaped backslash or quote as a pair. In "a\\" the two backslashes are
            // taken together, so the quote behind them closes the string. Other escapes need no
            // care here, as unescape checks them afterwards.
            p += (src_[p] == '\\' && (at(p + 1) == '\\' || at(p + 1) == '"')) ? 2 : 1;
        }
        if (p >= src_.size()) return error_at(start, unterminated);
        std::string_view body = src_.substr(quote + 1, p - quote - 1);
        if (Unescaped u = unescape(body, mode); u.error) return escape_error(start, quote + 1, *u.error);
        return finish_literal(start, p + 1);
    }

    // `r#"..."#` and its byte and C forms: `hashes` is where the `#`s start.
    Status raw_string(size_t start, size_t hashes, EscapeMode mode) {
        size_t p = hashes;
        while (at(p) == '#') ++p;
        size_t count = p - hashes;
        if (count > 255) return error_at(start, "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols");
        if (p >= src_.size()) return error_at(start, "unterminated raw string");
        if (src_[p] != '"') {
            return error_at(p, "found invalid character; only `#` is allowed in raw string delimitation: " +
                                   describe_char(char_at(p).code_point));
        }
        size_t body_start = p + 1;
        for (size_t q = body_start;; ++q) {
            // Each quote is a candidate and closes the string only when count # signs follow. With
            // two opening signs, a quote followed by one # belongs to the body and the search goes
            // on behind it.
            q = src_.find('"', q);
            if (q == std::string_view::npos) return error_at(start, "unterminated raw string");
            size_t closing = 0;
            while (closing < count && at(q + 1 + closing) == '#') ++closing;
            if (closing == count) {
                if (std::optional<EscapeError> e = check_raw_body(src_.substr(body_start, q - body_start), mode)) {
                    return escape_error(start, body_start, *e);
                }
                return finish_literal(start, q + 1 + count);
            }
        }
    }

    // The end of a quoted character literal whose opening quote is at
    // `quote`, or nothing when it is not terminated. Stops at a `/`, or at a
    // line break not followed by a quote, as the compiler does.
    std::optional<size_t> char_literal_end(size_t quote) const {
        size_t p = quote + 1;
        DecodedChar first = char_at(p);
        // One character directly followed by a quote is taken first. This lets '/' and '''
        // through, which the scan below would stop at or end too early.
        if (first.length && first.code_point != '\\' && at(p + first.length) == '\'') return p + first.length + 1;
        while (p < src_.size()) {
            char c = src_[p];
            if (c == '\'') return p + 1;
            if (c == '/' || (c == '\n' && at(p + 1) != '\'')) break;
            // Skips the backslash, so that the step below passes the escaped character; in '\''
            // the middle quote therefore does not end the literal.
            if (c == '\\') ++p;
            p += p < src_.size() ? char_at(p).length : 0;
        }
        return std::nullopt;
    }

    Status char_literal(size_t start, size_t quote, EscapeMode mode) {
        std::optional<size_t> end = char_literal_end(quote);
        if (!end) return error_at(start, mode == EscapeMode::Byte ? "unterminated byte constant" : "unterminated character literal");
        // The end lies behind the closing quote, so both quotes are taken off: for 'a' at 0 it is
        // 3, which leaves a body of length 1.
        std::string_view body = src_.substr(quote + 1, *end - quote - 2);
        if (Unescaped u = unescape(body, mode); u.error) return escape_error(start, quote + 1, *u.error);
        return finish_literal(start, *end);
    }

    // After `'`: a lifetime or label (`'a`, `'r#a`) or a character literal.
    Status lifetime_or_char() {
        size_t start = pos_;
        size_t p = start + 1;
        DecodedChar first = char_at(p);
        // A quote right after the first character makes it a character literal, so 'a' is one and
        // 'a followed by a space is not. Digits are let in here to get their own message below.
        bool can_be_lifetime = first.length && at(p + first.length) != '\'' &&
                               (is_ident_start(first.code_point) || is_digit(at(p)));
        if (!can_be_lifetime) return char_literal(start, start, EscapeMode::Char);

        if (at(p) == 'r' && at(p + 1) == '#' && ident_start_at(p + 2)) {
            size_t end = ident_end(p + 2);
            std::string_view name = src_.substr(p + 2, end - p - 2);
            if (reserved_raw_name(name)) return error_at(start, "`" + std::string(name) + "` cannot be a raw lifetime");
            // A lifetime is two tokens, a Joint quote and the identifier, as in Rust's own token
            // streams.
            push(Punct{'\'', Spacing::Joint, span_at(start)});
            push(Ident{"r#" + std::string(name), span_at(p)});
            pos_ = end;
            return ok_status();
        }

        size_t end = ident_end(p + first.length);
        // Checked before the digit test, so '12' is reported as too many characters, and '1a as a
        // lifetime starting with a number.
        if (at(end) == '\'') return error_at(start, "character literal may only contain one codepoint");
        if (is_digit(at(p))) return error_at(start, "lifetimes cannot start with a number");
        if (at(end) == '#') return error_at(start, "prefix `" + std::string(src_.substr(start, end - start)) + "` is unknown");
        push(Punct{'\'', Spacing::Joint, span_at(start)});
        push(Ident{std::string(src_.substr(p, end - p)), span_at(p)});
        pos_ = end;
        return ok_status();
    }

    // Numbers ----------------------------------------------------------------

    // Digits and `_` from `p`; whether any digit was among them.
    bool eat_digits(size_t& p, bool hex) const {
        bool any = false;
        while (p < src_.size() && (src_[p] == '_' || (hex ? is_hex_digit(src_[p]) : is_digit(src_[p])))) {
            // Underscores are consumed but are no digits, so 0x_ returns false and is refused by
            // the caller.
            any = any || src_[p] != '_';
            ++p;
        }
        return any;
    }

    bool eat_exponent(size_t& p) const {
        ++p;  // e or E
        if (at(p) == '+' || at(p) == '-') ++p;
        return eat_digits(p, false);
    }

    Status number() {
        size_t start = pos_;
        size_t p = start + 1;
        int base = 10;
        bool prefix_only = false;  // a bare `0` followed by something else ends the number
        if (src_[start] == '0') {
            char c = at(p);
            if (c == 'b' || c == 'o' || c == 'x') {
                base = c == 'b' ? 2 : c == 'o' ? 8 : 16;
                ++p;
                // Only base 16 takes letters. For the others all decimal digits are eaten, so that
                // a wrong one can be pointed at later.
                if (!eat_digits(p, base == 16)) return error_at(start, "no valid digits found for number");
            } else if (is_digit(c) || c == '_') {
                eat_digits(p, false);
            } else if (c != '.' && c != 'e' && c != 'E') {
                // In 0u8 the number is just 0, and u8 is left to finish_literal as the suffix.
                prefix_only = true;
            }
        } else {
            eat_digits(p, false);
        }

        bool is_float = false;
        bool empty_exponent = false;
        if (!prefix_only) {
            // A dot belongs to the number only if no second dot and no identifier follows. So 1.5
            // and 1. are floats, while 1..2 and 1.max() leave the integer 1.
            if (at(p) == '.' && at(p + 1) != '.' && !ident_start_at(p + 1)) {
                is_float = true;
                ++p;
                if (is_digit(at(p))) {
                    eat_digits(p, false);
                    if (at(p) == 'e' || at(p) == 'E') empty_exponent = !eat_exponent(p);
                }
            } else if (at(p) == 'e' || at(p) == 'E') {
                is_float = true;
                empty_exponent = !eat_exponent(p);
            }
        }

        const char* base_name = base == 2 ? "binary" : base == 8 ? "octal" : "hexadecimal";
        if (is_float) {
            if (empty_exponent) return error_at(start, "expected at least one digit in exponent");
            // Reached by 0b1e3, for instance. In 0x1e3 the e was already eaten as a hex digit, so
            // that stays an integer.
            if (base != 10) return error_at(start, std::string(base_name) + " float literal is not supported");
        } else if (base == 2 || base == 8) {
            for (size_t d = start + 2; d < p; ++d) {
                // In 0o18 the 8 at offset 3 gives 8 >= 8 and is reported at its own place, not at
                // the start of the literal.
                if (src_[d] != '_' && src_[d] - '0' >= base) {
                    return error_at(d, "invalid digit for a base " + std::to_string(base) + " literal");
                }
            }
        }
        return finish_literal(start, p);
    }

    std::string_view src_;
    size_t pos_ = 0;
    size_t content_start_ = 0;  // past a byte order mark
    size_t line_cursor_ = 0;    // span_at has counted lines up to here
    size_t line_start_ = 0;
    uint32_t line_ = 1;
    std::vector<Frame> frames_;
};

}  // namespace

// The view needs to last only for this call, because the texts of the tokens are copied out of it.
Result<TokenStream> lex(std::string_view source) { return Lexer(source).run(); }

}  // namespace qv
