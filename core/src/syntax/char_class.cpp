/*
 * Sorts characters into whitespace, identifier and punctuation classes for the lexer. ASCII is
 * decided by direct comparison; above it, an identifier character is whatever is neither
 * whitespace nor inside a table of excluded ranges. The table is binary searched, so its ranges
 * must stay ascending and must not overlap.
 */
#include "syntax/char_class.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace qv {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Code points above ASCII that are neither identifier characters nor
// whitespace, in ascending order. Coarse, but it rejects what a reader would
// call punctuation, symbols and emoji.
constexpr Range kNotIdentifier[] = {
    {0x0080, 0x00A9},   {0x00AB, 0x00B4},   {0x00B6, 0x00B6},   {0x00B8, 0x00B9},
    {0x00BB, 0x00BF},   {0x00D7, 0x00D7},   {0x00F7, 0x00F7},   {0x2000, 0x203E},
    {0x2041, 0x2053},   {0x2055, 0x206F},   {0x20A0, 0x20CF},   {0x2190, 0x2BFF},
    {0x2E00, 0x2E7F},   {0x3000, 0x3004},   {0x3008, 0x3020},   {0x3030, 0x3030},
    {0x303D, 0x303F},   {0xE000, 0xF8FF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE32},
    {0xFE35, 0xFE4C},   {0xFE50, 0xFE6B},   {0xFEFF, 0xFEFF},   {0xFF00, 0xFF0F},
    {0xFF1A, 0xFF20},   {0xFF3B, 0xFF3E},   {0xFF40, 0xFF40},   {0xFF5B, 0xFF65},
    {0xFFE0, 0xFFFF},   {0x1F000, 0x1FBFF}, {0xE0000, 0xE007F}, {0xF0000, 0x10FFFF},
};

bool non_ascii_ident(char32_t c) {
    if (c < 0x80 || is_rust_whitespace(c)) return false;
    // Finds the first range that starts after c, so the one before it is the only range that can
    // hold c. For U+00E9 that is U+00D7 alone, which ends below it, so the result is true; for
    // U+00D7 itself it is false.
    auto it = std::upper_bound(std::begin(kNotIdentifier), std::end(kNotIdentifier), c,
                               [](char32_t v, const Range& r) { return v < r.first; });
    if (it == std::begin(kNotIdentifier)) return true;
    return c > std::prev(it)->last;
}

}  // namespace

bool is_rust_whitespace(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0x85: case 0x200E: case 0x200F: case 0x2028: case 0x2029:
            return true;
        default:
            return false;
    }
}

bool is_ident_start(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    return non_ascii_ident(c);
}

bool is_ident_continue(char32_t c) {
    if (c < 0x80) return is_ident_start(c) || (c >= '0' && c <= '9');
    return non_ascii_ident(c);
}

bool is_punct_char(char c) {
    // The lexer reads NUL past the end of the source, so a final character never counts as
    // followed by punctuation.
    return c != 0 && std::string_view("=<>!~+-*/%^&|@.,;:#$?").find(c) != std::string_view::npos;
}

}  // namespace qv
