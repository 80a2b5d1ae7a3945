// The whole instrumented function item: the function's own attributes,
// visibility and signature with their spans, and inside its own body braces
// the inner attributes, the argument warnings and the instrumented body,
// which starts with a fake-return statement that fixes the body's type.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "syntax/token.h"
#include "syntax/tree_fwd.h"

namespace qv {

struct ArgumentRecord;
struct RawBodyFunctionView;
struct Variadic;

// `self_type` is present (non-null) only for the inner function of an
// async wrapper.
TokenStream emit_instrumented_function(const RawBodyFunctionView& function, ArgumentRecord record,
                                       std::string_view name_text, const ParsedTypePath* self_type);

// The parameters with their separators as written, then the variadic.
void emit_parameter_list(const Punctuated<ParsedParameter>& parameters, const std::optional<Variadic>& variadic,
                         TokenStream& out);

// The inner attributes, the warning block, the body.
void emit_body_contents(const std::vector<ParsedAttribute>& inner_attributes, const TokenStream& warnings,
                        const TokenStream& body, TokenStream& out);

}  // namespace qv
