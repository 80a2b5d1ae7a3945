// Which names a function's parameters contribute to its span, under which
// field name, and how each value is recorded: by value for a fixed list of
// simple types (also behind references), otherwise through the runtime's
// debug wrapper.
#pragma once

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/token.h"
#include "syntax/tree_fwd.h"

namespace qv {

struct PathSegment;

enum class RecordingKind { ByValue, ByDebug };

// One name recorded as a span field.
struct RecordedParam {
    Ident shown_name;  // the field's name; what `skip` and `fields` keys match
    Ident bound_name;  // the identifier that the body binds: the recorded value
    RecordingKind recording;
};

// Type names recorded by value, matched against a path type's last segment.
inline constexpr std::array<std::string_view, 30> by_value_type_names = {
    "bool",       "str",        "u8",          "i8",          "u16",          "i16",
    "u32",        "i32",        "u64",         "i64",         "u128",         "i128",
    "f32",        "f64",        "usize",       "isize",       "String",       "NonZeroU8",
    "NonZeroI8",  "NonZeroU16", "NonZeroI16",  "NonZeroU32",  "NonZeroI32",   "NonZeroU64",
    "NonZeroI64", "NonZeroU128", "NonZeroI128", "NonZeroUsize", "NonZeroIsize", "Wrapping",
};

using BoundName = std::pair<Ident, RecordingKind>;

RecordingKind recording_kind_of_type(const ParsedType& type);
bool is_by_value_type_name(const PathSegment& segment);

// The names a parameter pattern binds, depth-first, left to right. Names
// inside struct, tuple and tuple-struct patterns are recorded through the
// debug wrapper; a reference pattern passes `kind` through.
std::vector<BoundName> flatten_param_pattern(ParsedPattern pattern, RecordingKind kind);

// A typed parameter's names; a receiver, in every form, is one `self`
// spanned at the receiver's first token.
std::vector<BoundName> flatten_parameter(ParsedParameter parameter);

// With a self type (the inner function of an async wrapper), `_self` is
// shown as `self`; otherwise the name is shown as it is bound.
RecordedParam apply_self_alias(const ParsedTypePath* self_type, BoundName name);

// `SHOWN = BOUND` or `SHOWN = ::quorvel::field::debug(&BOUND)`, no comma.
TokenStream render_param_field(const RecordedParam& param);

}  // namespace qv
