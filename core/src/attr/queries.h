// What the generator reads of an `ArgumentRecord` through queries rather
// than members, because each has a default or must be rendered first. None
// of them changes the record.
#pragma once

#include "attr/level.h"
#include "syntax/syntax_error.h"
#include "syntax/token.h"

namespace qv {

struct ArgumentRecord;

// The span's level: a copy of `span_level`, or `Info`.
VerbosityLevel effective_span_level(const ArgumentRecord& record);

// The span's target as written, or `module_path!()` at the call site.
TokenStream target_tokens(const ArgumentRecord& record);

// One group in braces (at the call site) holding a warning block per
// unrecognised token tree, in order; `{}` when there are none.
TokenStream warnings_block(const ArgumentRecord& record);

// A block that declares a deprecated constant and uses it, every token at
// the warning's span, so that the compiler's deprecation lint reports the
// warning there with "found unrecognized input, " and its message as note.
TokenStream warning_block(const SyntaxError& warning);

}  // namespace qv
