// The macro entry: the attribute's argument tokens and the annotated item's
// tokens in, the tokens that replace the item out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/token.h"

#include "syntax/result.h"

namespace qv {

struct ArgumentRecord;

// The attribute entry: the tokens that replace the annotated item. Argument
// errors and items that are no function become `compile_error!` output; a
// function whose body does not parse completely is still instrumented, with
// its body's tokens passed through unchanged.
TokenStream instrument(TokenStream args, TokenStream item);

// The finished output, or the error of the complete parse of the item.
using FullParseResult = Result<TokenStream>;

// The complete way: the item parsed into a syntax tree; `const fn` refused,
// async wrappers rewritten, every other function instrumented.
FullParseResult expand_full_parse(ArgumentRecord record, TokenStream item);
// When the complete parse failed: its error is dropped and the lenient way runs.
TokenStream fall_back_to_raw_body(ArgumentRecord record, TokenStream item, SyntaxError full_parse_error);
// The lenient way: only the function's outline is parsed, its body kept as
// raw tokens. Never fails; a parse error becomes the whole output.
TokenStream expand_raw_body(ArgumentRecord record, TokenStream item);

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
