// The function being instrumented, in the one form that the generators take:
// attributes, visibility and signature as syntax-tree values, the body held
// as raw tokens. Built leniently from tokens (a body that does not parse
// still gets instrumented and reaches the compiler untouched) or from a
// completely parsed function item.
#pragma once

#include <string>
#include <vector>

#include "syntax/parse_stream.h"
#include "syntax/result.h"
#include "syntax/tree_items.h"

namespace qv {

struct RawBodyFunction {
    std::vector<ParsedAttribute> outer_attributes;
    std::vector<ParsedAttribute> inner_attributes;
    ParsedVisibility visibility;
    ParsedSignature signature;
    DelimSpans body_braces;
    TokenStream body_tokens;
};

// Borrowed references into one RawBodyFunction; lives no longer than it.
struct RawBodyFunctionView {
    const std::vector<ParsedAttribute>& outer_attributes;
    const std::vector<ParsedAttribute>& inner_attributes;
    const ParsedVisibility& visibility;
    const ParsedSignature& signature;
    const DelimSpans& body_braces;
    const TokenStream& body_tokens;
};

// Outer attributes, visibility, signature, inner attributes written before
// the body, then the brace group, whose contents are taken as they are.
// Reads nothing after the brace group.
Result<RawBodyFunction> parse_raw_body_function(ParseStream& s);

// Every token inside the body braces, unparsed.
TokenStream read_body_tokens(ParseStream& body);

// The record of a completely parsed function: its statements printed back
// as the body tokens, its inner attributes split off.
RawBodyFunction raw_body_from_parsed(ParsedFunctionItem item);

bool is_outer_attribute(const ParsedAttribute& attribute);

RawBodyFunctionView as_view(const RawBodyFunction& function);

// The function's name as it prints (a raw identifier keeps its `r#`): the
// span's name when no `name` argument is given.
std::string name_text(const ParsedSignature& signature);

}  // namespace qv
