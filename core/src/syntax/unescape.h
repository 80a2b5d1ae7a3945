// The escapes and characters allowed in the bodies of character, byte and
// string literals, and the values those bodies stand for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Which kind of literal a body belongs to: what it may hold and how many
// characters.
enum class EscapeMode : uint8_t {
    Char,     // 'a': one character; hex escapes up to \x7F; unicode escapes
    Byte,     // b'a': one ASCII character or byte escape
    Str,      // "..."
    ByteStr,  // b"...": ASCII characters and byte escapes
    CStr,     // c"...": characters, byte and unicode escapes, but no NUL
};

struct EscapeError {
    // Where the fault starts, as an offset into the body; nothing when it is
    // the literal as a whole (an empty or overlong character literal).
    std::optional<size_t> offset;
    std::string message;
};

struct Unescaped {
    // UTF-8 text for characters and strings, raw bytes for the byte and C
    // string kinds.
    std::string value;
    std::optional<EscapeError> error;
};

// The value of a non-raw literal's body, the text between its quotes. A
// backslash before a line break skips the break and the blanks after it. A
// CR LF pair counts as one line break; any other CR is an error.
Unescaped unescape(std::string_view body, EscapeMode mode);

// The first fault in the body of a raw string (Str), raw byte string
// (ByteStr) or raw C string (CStr) literal: a bare CR, a non-ASCII character
// in a byte string, a NUL in a C string.
std::optional<EscapeError> check_raw_body(std::string_view body, EscapeMode mode);

}  // namespace qv
