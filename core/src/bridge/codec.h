// The token buffer that crosses the bridge between the Rust macro crate and
// the core, in both directions (all integers little-endian):
//
//   buffer  = "QVT1" token*
//   token   = 1 span:u32 len:u32 text      identifier as printed (`r#` kept)
//           | 2 span:u32 char:u8 spacing:u8 punctuation (spacing 0 alone, 1 joint)
//           | 3 span:u32 len:u32 text      literal source text
//           | 4 delim:u8 whole:u32 open:u32 close:u32 token* 5
//                                          group (delim 0 parenthesis, 1 brace,
//                                          2 bracket, 3 invisible)
//
// A span is an id into the Rust side's span table. Both directions walk the
// tokens with an explicit stack, so nesting depth costs heap, not stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "syntax/token.h"

namespace qv {

// A buffer that breaks the format is an internal fault of the bridge:
// throws std::runtime_error saying what is wrong and at which byte offset.
TokenStream decode_tokens(std::span<const uint8_t> buffer);

// The buffer of a stream; a group is written with all three of its spans.
std::vector<uint8_t> encode_tokens(const TokenStream& stream);

}  // namespace qv
