/*
 * Classifies the source text of one literal token and turns string and integer literals into
 * values. The first one or two bytes select a form, and quoted_body, raw_body or scan_number then
 * has to account for the whole text, up to an optional identifier-like suffix. The two value
 * functions run the same scanners again and decode the pieces these return. No state is kept
 * between calls, and Body and Number hold views into the caller's text, which must outlive them.
 */
#include "syntax/literal.h"

#include <algorithm>
#include <vector>

#include "syntax/char_class.h"
#include "syntax/unescape.h"
#include "syntax/utf8.h"

namespace qv {

namespace {

// Reading past the end gives `\0`, which equals none of the characters the scanners look for, so
// they can look ahead without a bounds check.
char at(std::string_view text, size_t p) { return p < text.size() ? text[p] : '\0'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool ident_start_at(std::string_view text, size_t p) {
    DecodedChar d = decode_utf8(text, p);
    return d.length && is_ident_start(d.code_point);
}

// Whether `suffix` is empty or an identifier, as a literal suffix must be.
bool valid_suffix(std::string_view suffix) {
    if (suffix.empty()) return true;
    if (!ident_start_at(suffix, 0)) return false;
    for (size_t p = 0; p < suffix.size();) {
        DecodedChar d = decode_utf8(suffix, p);
        // A zero length would leave `p` where it is, so the loop has to stop here.
        if (!d.length || !is_ident_continue(d.code_point)) return false;
        p += d.length;
    }
    return true;
}

// The end of a quoted body whose opening quote is at `quote`: the position
// of the closing quote, or nothing.
std::optional<size_t> closing_quote(std::string_view text, size_t quote) {
    // `quote` must lie inside the text: this read is not checked.
    char q = text[quote];
    for (size_t p = quote + 1; p < text.size(); ++p) {
        // A backslash hides the byte after it, so `"a\"b"` ends at the last quote. One that ends
        // the text pushes `p` past the end, and no closing quote is found.
        if (text[p] == '\\') {
            ++p;
        } else if (text[p] == q) {
            return p;
        }
    }
    return std::nullopt;
}

struct Body {
    std::string_view text;  // between the quotes
    std::string_view suffix;
};

// `"..."`, `'...'` and their prefixed forms; `quote` is where the body's
// opening quote stands.
std::optional<Body> quoted_body(std::string_view text, size_t quote) {
    std::optional<size_t> close = closing_quote(text, quote);
    if (!close) return std::nullopt;
    Body body{text.substr(quote + 1, *close - quote - 1), text.substr(*close + 1)};
    if (!valid_suffix(body.suffix)) return std::nullopt;
    return body;
}

// `r#"..."#` and its prefixed forms; `hashes` is where the `#`s start.
std::optional<Body> raw_body(std::string_view text, size_t hashes) {
    size_t p = hashes;
    while (at(text, p) == '#') ++p;
    size_t count = p - hashes;
    if (at(text, p) != '"') return std::nullopt;
    // The body ends at the first quote followed by as many `#`s as opened it: `r#"a"b"#` has the
    // body `a"b`. A surplus `#` at the end lands in the suffix, which refuses it.
    std::string closing = "\"" + std::string(count, '#');
    size_t close = text.find(closing, p + 1);
    if (close == std::string_view::npos) return std::nullopt;
    Body body{text.substr(p + 1, close - p - 1), text.substr(close + closing.size())};
    if (!valid_suffix(body.suffix)) return std::nullopt;
    return body;
}

struct Number {
    bool is_float = false;
    int base = 10;
    std::string_view digits;  // an integer's digits and separators, without the base prefix
    std::string_view suffix;
};

// A number literal read as the compiler's lexer reads one; nothing when the
// text is not exactly one valid number literal.
std::optional<Number> scan_number(std::string_view text) {
    Number n;
    // The caller has checked that the first character is a digit, so it counts as read.
    size_t p = 1;
    size_t digits_start = 0;
    bool ended = false;  // a bare `0` followed by neither digits, `.` nor an exponent
    auto eat_digits = [&](bool hex) {
        bool any = false;
        while (p < text.size() && (text[p] == '_' || (hex ? is_hex_digit(text[p]) : is_digit(text[p])))) {
            any = any || text[p] != '_';
            ++p;
        }
        return any;
    };
    auto eat_exponent = [&] {
        ++p;
        if (at(text, p) == '+' || at(text, p) == '-') ++p;
        return eat_digits(false);
    };
    if (text[0] == '0' && (at(text, 1) == 'b' || at(text, 1) == 'o' || at(text, 1) == 'x')) {
        n.base = text[1] == 'b' ? 2 : text[1] == 'o' ? 8 : 16;
        p = digits_start = 2;
        if (!eat_digits(n.base == 16)) return std::nullopt;
    } else if (text[0] == '0' && !is_digit(at(text, 1)) && std::string_view("_.eE").find(at(text, 1)) == std::string_view::npos) {
        ended = true;
    } else {
        eat_digits(false);
    }
    size_t digits_end = p;
    if (!ended) {
        // In `1..2` and `1.foo` the point is not part of the number; it then starts the suffix and
        // the text is refused, while `1.` is a float.
        if (at(text, p) == '.' && at(text, p + 1) != '.' && !ident_start_at(text, p + 1)) {
            n.is_float = true;
            ++p;
            if (is_digit(at(text, p))) {
                eat_digits(false);
                if ((at(text, p) == 'e' || at(text, p) == 'E') && !eat_exponent()) return std::nullopt;
            }
        } else if (at(text, p) == 'e' || at(text, p) == 'E') {
            n.is_float = true;
            if (!eat_exponent()) return std::nullopt;
        }
    }
    n.suffix = text.substr(p);
    if (!valid_suffix(n.suffix) || n.suffix == "_") return std::nullopt;
    if (n.is_float) return n.base == 10 ? std::optional<Number>(n) : std::nullopt;
    n.digits = text.substr(digits_start, digits_end - digits_start);
    if (n.base == 2 || n.base == 8) {
        // `0b102` gets this far because eat_digits takes any decimal digit; here the `2` is
        // refused as not below the base.
        for (char c : n.digits) {
            if (c != '_' && c - '0' >= n.base) return std::nullopt;
        }
    }
    // A decimal integer with a float suffix is a float (`2f32`).
    if (n.base == 10 && (n.suffix == "f32" || n.suffix == "f64")) n.is_float = true;
    return n;
}

// Takes hex digits only. Setting bit 0x20 lowercases a letter, so `F` and `f` both give 15.
int digit_value(char c) {
    if (is_digit(c)) return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Digits of any base to base 10, of any length: the number is kept as
// decimal digits, least significant first, and multiplied up digit by digit.
std::string to_decimal(std::string_view digits, int base) {
    std::vector<int> decimal{0};
    for (char c : digits) {
        if (c == '_') continue;
        // Each step computes value * base + digit. For `1f` in base 16, the 1 gives {1}; then 1 *
        // 16 + 15 = 31 leaves 1 and carries 3, giving {1, 3}, printed as `31`.
        int carry = digit_value(c);
        for (int& d : decimal) {
            int v = d * base + carry;
            d = v % 10;
            carry = v / 10;
        }
        // The carry can reach 15, as in 9 * 16 + 15 = 159, so it may add two digits.
        for (; carry > 0; carry /= 10) decimal.push_back(carry % 10);
    }
    while (decimal.size() > 1 && decimal.back() == 0) decimal.pop_back();
    std::string out;
    for (auto it = decimal.rbegin(); it != decimal.rend(); ++it) out.push_back(static_cast<char>('0' + *it));
    return out;
}

}  // namespace

// Only quotes, hashes, suffix and number syntax decide the kind; escapes inside quotes are not
// examined here, so a literal can have kind Str and still yield no value.
LiteralKind literal_kind(std::string_view text) {
    if (text.empty()) return LiteralKind::Unknown;
    auto kind_if = [](bool valid, LiteralKind kind) { return valid ? kind : LiteralKind::Unknown; };
    char c0 = text[0];
    char c1 = at(text, 1);
    if (c0 == '"') return kind_if(quoted_body(text, 0).has_value(), LiteralKind::Str);
    if (c0 == '\'') return kind_if(quoted_body(text, 0).has_value(), LiteralKind::Char);
    if (c0 == 'r') return kind_if(raw_body(text, 1).has_value(), LiteralKind::RawStr);
    if (c0 == 'b' && c1 == '"') return kind_if(quoted_body(text, 1).has_value(), LiteralKind::ByteStr);
    if (c0 == 'b' && c1 == '\'') return kind_if(quoted_body(text, 1).has_value(), LiteralKind::Byte);
    if (c0 == 'b' && c1 == 'r') return kind_if(raw_body(text, 2).has_value(), LiteralKind::RawByteStr);
    if (c0 == 'c' && c1 == '"') return kind_if(quoted_body(text, 1).has_value(), LiteralKind::CStr);
    if (c0 == 'c' && c1 == 'r') return kind_if(raw_body(text, 2).has_value(), LiteralKind::RawCStr);
    if (is_digit(c0)) {
        std::optional<Number> n = scan_number(text);
        if (!n) return LiteralKind::Unknown;
        return n->is_float ? LiteralKind::Float : LiteralKind::Int;
    }
    return LiteralKind::Unknown;
}

std::optional<std::string> string_literal_value(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text[0] == '"') {
        std::optional<Body> body = quoted_body(text, 0);
        if (!body) return std::nullopt;
        Unescaped u = unescape(body->text, EscapeMode::Str);
        if (u.error) return std::nullopt;
        return std::move(u.value);
    }
    if (text[0] == 'r') {
        std::optional<Body> body = raw_body(text, 1);
        if (!body || check_raw_body(body->text, EscapeMode::Str)) return std::nullopt;
        std::string value;
        for (size_t i = 0; i < body->text.size(); ++i) {
            // A line break written as `\r\n` counts as a single `\n` in the value.
            if (body->text[i] == '\r' && at(body->text, i + 1) == '\n') continue;
            value.push_back(body->text[i]);
        }
        return value;
    }
    return std::nullopt;
}

std::optional<std::string> integer_literal_digits(std::string_view text) {
    if (text.empty() || !is_digit(text[0])) return std::nullopt;
    std::optional<Number> n = scan_number(text);
    if (!n || n->is_float) return std::nullopt;
    // The scanner has removed prefix and suffix; `0x1f_u8` passes `1f_` with base 16 and gives
    // `31`.
    return to_decimal(n->digits, n->base);
}

}  // namespace qv
