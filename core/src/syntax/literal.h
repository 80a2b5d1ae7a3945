// What a literal token is, read off its source text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

enum class LiteralKind : uint8_t {
    Str,        // "..."  (suffix allowed)
    RawStr,     // r"...", r#"..."#
    ByteStr,    // b"..."
    RawByteStr, // br"..."
    CStr,       // c"..."
    RawCStr,    // cr"..."
    Char,       // 'a'
    Byte,       // b'a'
    Int,        // 1, 0x1f, 1_000u64
    Float,      // 1.0, 1e5, 2f32
    Unknown,
};

LiteralKind literal_kind(std::string_view text);

// A plain or raw string literal (the kinds Str and RawStr) and its value,
// escapes resolved; nothing for every other literal.
std::optional<std::string> string_literal_value(std::string_view text);

// An integer literal's value in base-10 digits: base prefix converted,
// separators and suffix dropped. Nothing for every other literal.
// (The `-` of a negative literal is the caller's to add.)
std::optional<std::string> integer_literal_digits(std::string_view text);

}  // namespace qv
