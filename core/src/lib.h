// The macro entry: the attribute's argument tokens and the annotated item's
// tokens in, the tokens that replace the item out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/token.h"

namespace qv {

TokenStream instrument(TokenStream args, TokenStream item);

}  // namespace qv

// The C interface that the Rust macro crate calls (see bridge/codec.h for the
// buffer format). Returns 0 with the output token buffer in `out`, or 1 with
// the UTF-8 message of an internal failure in `out`. Either buffer is
// released with quorvel_core_free. No C++ exception leaves these functions.
extern "C" {
int32_t quorvel_core_expand(const uint8_t* args, size_t args_len, const uint8_t* item, size_t item_len,
                            uint8_t** out, size_t* out_len);
void quorvel_core_free(uint8_t* data, size_t len);
}
