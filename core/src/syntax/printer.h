// Tokens to Rust text that lexes back to the same tokens.
#pragma once

#include <string>

#include "syntax/token.h"

namespace qv {

// Joint punctuation is written without a blank before the next token; every
// other pair of neighbouring tokens is separated by one blank where needed.
std::string to_source(const TokenStream& stream);
std::string to_source(const TokenTree& tree);

}  // namespace qv
