// The span macro invocation with which every instrumented body begins:
// target, optional parent, level, name, the recorded parameters that are
// neither skipped nor taken over by a custom field, then the custom fields
// with their values rewritten to the parameters as bound. A `skip` name that
// matches no parameter yields a `compile_error!` at that name instead.
#pragma once

#include "attr/level.h"
#include "syntax/token.h"
#include "syntax/tree_fwd.h"

namespace qv {

struct ArgumentRecord;
struct CustomField;
struct RecordedParam;

// `self_type` is present (non-null) only for the inner function of an
// async wrapper. Rewrites the custom fields' values in `record` in place.
TokenStream emit_span_expression(const Punctuated<ParsedParameter>& parameters, const ParsedTypePath* self_type,
                                 ArgumentRecord& record, VerbosityLevel level, const TokenStream& name);

bool keeps_param_field(const ArgumentRecord& record, const RecordedParam& param);
bool leaves_param_unclaimed(const CustomField& field, const Ident& shown_name);

}  // namespace qv
