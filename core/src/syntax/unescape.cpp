/*
 * Turns the body of a non-raw literal into its value in one pass from left to right, and checks
 * raw bodies without changing them. Each step of the pass either consumes input or records an
 * error, and an error ends the loop, so the first fault met is the one reported. Text decoded
 * before a fault stays in the result, so the error has to be looked at before the value. The mode
 * decides how many characters may appear, which escapes are accepted and whether the output is
 * text or bytes.
 */
#include "syntax/unescape.h"

#include "syntax/utf8.h"

namespace qv {

namespace {

bool single_char(EscapeMode mode) { return mode == EscapeMode::Char || mode == EscapeMode::Byte; }
bool allows_unicode(EscapeMode mode) {
    return mode == EscapeMode::Char || mode == EscapeMode::Str || mode == EscapeMode::CStr;
}
bool byte_valued(EscapeMode mode) { return !(mode == EscapeMode::Char || mode == EscapeMode::Str); }

// Returns -1 for anything but a hex digit, and callers must test for that before using the result
// in arithmetic.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The character at `pos` for a message: as written, or as `\u{..}` when it
// is a control character.
std::string char_text(std::string_view body, size_t pos) {
    // Where plain char is signed, bytes from 0x80 up would be negative and pass for control
    // characters without this cast.
    unsigned char c = static_cast<unsigned char>(body[pos]);
    if (c < 0x20 || c == 0x7F) {
        static const char* hex = "0123456789abcdef";
        std::string out = "\\u{";
        if (c >= 0x10) out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
        return out + "}";
    }
    DecodedChar d = decode_utf8(body, pos);
    // A length of 0 means invalid UTF-8; one byte is then taken so that the message still shows
    // something.
    return std::string(body.substr(pos, d.length ? d.length : 1));
}

// One instance serves one body and one run(). pos_ is the next unread byte, and the body is only
// viewed, so its text must outlive the run.
class Unescaper {
public:
    Unescaper(std::string_view body, EscapeMode mode) : body_(body), mode_(mode) {}

    Unescaped run() {
        size_t units = 0;
        while (pos_ < body_.size() && !out_.error) {
            size_t start = pos_;
            char c = body_[pos_];
            // Tested before units are counted, as a continuation adds nothing to the value. In a
            // character or byte literal the same backslash goes on to escape() and fails there as
            // an unknown escape.
            if (c == '\\' && !single_char(mode_) && is_line_break(pos_ + 1)) {
                skip_continuation();
                continue;
            }
            // A unit is one whole character or escape, so `\x41` counts once. The second unit is
            // refused before it is decoded, but a fault inside the first has already ended the
            // loop.
            if (single_char(mode_) && ++units > 1) {
                fail_whole(mode_ == EscapeMode::Byte ? "byte literal may only contain one byte"
                                                      : "character literal may only contain one codepoint");
                break;
            }
            if (c == '\\') {
                escape();
            } else if (c == '\r' && pos_ + 1 < body_.size() && body_[pos_ + 1] == '\n') {
                if (single_char(mode_)) {
                    fail(start, "character constant must be escaped: `\\n`");
                } else {
                    // Both bytes are consumed but only a line feed is stored, so the value is the
                    // same for either style of line ending.
                    out_.value.push_back('\n');
                    pos_ += 2;
                }
            } else if (c == '\r') {
                fail(start, "bare CR not allowed in literal, use `\\r` instead");
            } else if (single_char(mode_) && (c == '\n' || c == '\t' || c == '\'')) {
                // Only single-character literals need these escaped; in strings a line feed, a tab
                // or `'` falls through to plain_char().
                fail(start, std::string("character constant must be escaped: `") +
                                (c == '\n' ? "\\n" : c == '\t' ? "\\t" : "'") + "`");
            } else if (c == '"' && !single_char(mode_)) {
                fail(start, "unescaped `\"` in string literal");
            } else {
                plain_char();
            }
        }
        if (!out_.error && single_char(mode_) && units == 0) {
            fail_whole(mode_ == EscapeMode::Byte ? "empty byte literal" : "empty character literal");
        }
        // The result is a member, which a plain return would copy; moving it out leaves nothing
        // useful for a second run.
        return std::move(out_);
    }

private:
    bool is_line_break(size_t p) const {
        if (p >= body_.size()) return false;
        if (body_[p] == '\n') return true;
        return body_[p] == '\r' && p + 1 < body_.size() && body_[p + 1] == '\n';
    }

    // Blank lines and indentation go together: `a`, a backslash, a line break, two spaces and `b`
    // give `ab`.
    void skip_continuation() {
        ++pos_;  // the backslash
        while (pos_ < body_.size()) {
            char c = body_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++pos_;
        }
    }

    // Neither form of failure moves pos_ or unwinds anything; the caller must return at once so
    // that the loop in run() sees the error.
    void fail(size_t at, std::string message) { out_.error = EscapeError{at, std::move(message)}; }
    void fail_whole(std::string message) { out_.error = EscapeError{std::nullopt, std::move(message)}; }

    void plain_char() {
        DecodedChar d = decode_utf8(body_, pos_);
        if (d.length == 0) return fail(pos_, "invalid UTF-8 in literal");
        if (d.code_point >= 0x80 && !allows_unicode(mode_)) {
            return fail(pos_, mode_ == EscapeMode::Byte ? "non-ASCII character in byte literal"
                                                        : "non-ASCII character in byte string literal");
        }
        if (d.code_point == 0 && mode_ == EscapeMode::CStr) {
            return fail(pos_, "null characters in C string literals are not supported");
        }
        // The original bytes are copied rather than encoded again, and pos_ moves by the full
        // sequence so it never lands inside a character.
        out_.value.append(body_.substr(pos_, d.length));
        pos_ += d.length;
    }

    // On success each branch leaves pos_ just past the escape. Most faults are placed at the
    // backslash, kept in `start`, but a bad digit is reported at the digit.
    void escape() {
        size_t start = pos_;
        ++pos_;
        if (pos_ >= body_.size()) return fail(start, "lone backslash in literal");
        char c = body_[pos_];
        char simple = 0;
        switch (c) {
            case 'n': simple = '\n'; break;
            case 'r': simple = '\r'; break;
            case 't': simple = '\t'; break;
            case '\\': simple = '\\'; break;
            case '\'': simple = '\''; break;
            case '"': simple = '"'; break;
            case '0':
                if (mode_ == EscapeMode::CStr) {
                    return fail(start, "null characters in C string literals are not supported");
                }
                out_.value.push_back('\0');
                ++pos_;
                return;
            case 'x': return hex_escape(start);
            case 'u': return unicode_escape(start);
            default: return fail(start, "unknown character escape: `" + char_text(body_, pos_) + "`");
        }
        out_.value.push_back(simple);
        ++pos_;
    }

    void hex_escape(size_t start) {
        ++pos_;  // x
        int digits[2];
        // Exactly two digits are required: `\x41` gives 4 * 16 + 1 = 65, `\x4` is too short, and
        // `\x4g` fails at the `g`.
        for (int& d : digits) {
            if (pos_ >= body_.size()) return fail(start, "numeric character escape is too short");
            d = hex_value(body_[pos_]);
            if (d < 0) return fail(pos_, "invalid character in numeric character escape: `" + char_text(body_, pos_) + "`");
            ++pos_;
        }
        int value = digits[0] * 16 + digits[1];
        // In text a lone byte above 0x7F would not be valid UTF-8, so `\x80` is refused there and
        // accepted in the byte and C string modes.
        if (!byte_valued(mode_) && value > 0x7F) {
            return fail(start, "out of range hex escape: must be a character in the range [\\x00-\\x7f]");
        }
        if (value == 0 && mode_ == EscapeMode::CStr) {
            return fail(start, "null characters in C string literals are not supported");
        }
        out_.value.push_back(static_cast<char>(value));
    }

    void unicode_escape(size_t start) {
        ++pos_;  // u
        if (pos_ >= body_.size() || body_[pos_] != '{') return fail(start, "incorrect unicode escape sequence");
        ++pos_;
        if (pos_ >= body_.size()) return fail(start, "unterminated unicode escape");
        if (body_[pos_] == '_') return fail(pos_, "invalid start of unicode escape: `_`");
        if (body_[pos_] == '}') return fail(start, "empty unicode escape");
        uint32_t value = 0;
        int digits = 0;
        while (true) {
            if (pos_ >= body_.size()) return fail(start, "unterminated unicode escape");
            char c = body_[pos_];
            if (c == '}') break;
            if (c == '_') {
                ++pos_;
                continue;
            }
            int d = hex_value(c);
            if (d < 0) return fail(pos_, "invalid character in unicode escape: `" + char_text(body_, pos_) + "`");
            if (++digits <= 6) value = value * 16 + static_cast<uint32_t>(d);
            ++pos_;
        }
        ++pos_;  // }
        if (digits > 6) return fail(start, "overlong unicode escape: must have at most 6 hex digits");
        // Comes after the closing brace is found, so a malformed escape in a byte string is
        // reported as malformed first.
        if (!allows_unicode(mode_)) return fail(start, "unicode escape in byte string");
        if (value > 0x10FFFF) return fail(start, "invalid unicode character escape: must be at most 10FFFF");
        if (value >= 0xD800 && value <= 0xDFFF) {
            return fail(start, "invalid unicode character escape: must not be a surrogate");
        }
        if (value == 0 && mode_ == EscapeMode::CStr) {
            return fail(start, "null characters in C string literals are not supported");
        }
        // The checks above leave only Unicode scalar values, which append_utf8() relies on.
        append_utf8(out_.value, value);
    }

    std::string_view body_;
    EscapeMode mode_;
    size_t pos_ = 0;
    Unescaped out_;
};

}  // namespace

Unescaped unescape(std::string_view body, EscapeMode mode) { return Unescaper(body, mode).run(); }

// Offsets count bytes from the start of the body. A CR LF pair passes here and is left as it is,
// since nothing is rewritten.
std::optional<EscapeError> check_raw_body(std::string_view body, EscapeMode mode) {
    for (size_t i = 0; i < body.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(body[i]);
        if (c == '\r' && !(i + 1 < body.size() && body[i + 1] == '\n')) {
            return EscapeError{i, "bare CR not allowed in raw string"};
        }
        if (c >= 0x80 && mode == EscapeMode::ByteStr) {
            return EscapeError{i, "non-ASCII character in raw byte string literal"};
        }
        if (c == 0 && mode == EscapeMode::CStr) {
            return EscapeError{i, "null characters in C string literals are not supported"};
        }
    }
    return std::nullopt;
}

}  // namespace qv
