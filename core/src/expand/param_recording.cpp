/*
 * Turns a function parameter into the span fields that record it. flatten_parameter picks the
 * recording kind from the declared type and walks the pattern for bound names; apply_self_alias
 * gives each name its shown and bound form, and render_param_field prints the result. The choice
 * rests on how the type is spelled, so an alias of `u32` is recorded through the debug wrapper.
 */
#include "expand/param_recording.h"

#include <algorithm>
#include <variant>

#include "expand/token_span.h"
#include "syntax/quote.h"
#include "syntax/tree.h"

namespace qv {

namespace {

void flatten_into(ParsedPattern& pattern, RecordingKind kind, std::vector<BoundName>& out) {
    if (auto* ident = std::get_if<PatIdent>(&pattern.kind)) {
        // Moves the identifier out, which is fine because flatten_param_pattern owns its pattern.
        out.emplace_back(std::move(ident->ident), kind);
    } else if (auto* reference = std::get_if<PatReference>(&pattern.kind)) {
        flatten_into(*reference->pattern, kind, out);
    } else if (auto* structure = std::get_if<PatStruct>(&pattern.kind)) {
        for (FieldPat& field : structure->fields.items) flatten_into(*field.pattern, RecordingKind::ByDebug, out);
    } else if (auto* tuple = std::get_if<PatTuple>(&pattern.kind)) {
        for (ParsedPattern& elem : tuple->elems.items) flatten_into(elem, RecordingKind::ByDebug, out);
    } else if (auto* tuple_struct = std::get_if<PatTupleStruct>(&pattern.kind)) {
        // The declared type describes the whole value, not its parts. For `Wrapping(x):
        // Wrapping<Foo>` the kind passed in is ByValue, yet `x` is a `Foo`, so it has to go
        // through debug.
        for (ParsedPattern& elem : tuple_struct->elems.items) flatten_into(elem, RecordingKind::ByDebug, out);
    }
    // Wildcards, rests, literals, ranges, paths, slices, alternatives,
    // parenthesised and macro patterns bind nothing that is recorded.
}

}  // namespace

bool is_by_value_type_name(const PathSegment& segment) {
    return std::find(by_value_type_names.begin(), by_value_type_names.end(), segment.ident.text) !=
           by_value_type_names.end();
}

RecordingKind recording_kind_of_type(const ParsedType& type) {
    if (const auto* path = std::get_if<ParsedTypePath>(&type.kind)) {
        const auto& segments = path->path.segments.items;
        // Only the last name counts, without its generic arguments: `std::string::String` matches
        // as `String`, while `Option<u32>` is looked up as `Option` and falls to ByDebug.
        if (!segments.empty() && is_by_value_type_name(segments.back())) return RecordingKind::ByValue;
        return RecordingKind::ByDebug;
    }
    // Peels one reference per call: `&&str` takes two steps to reach `str` and ends as ByValue.
    if (const auto* reference = std::get_if<TypeReference>(&type.kind)) return recording_kind_of_type(*reference->elem);
    return RecordingKind::ByDebug;
}

std::vector<BoundName> flatten_param_pattern(ParsedPattern pattern, RecordingKind kind) {
    std::vector<BoundName> out;
    flatten_into(pattern, kind, out);
    return out;
}

std::vector<BoundName> flatten_parameter(ParsedParameter parameter) {
    if (auto* typed = std::get_if<TypedParameter>(&parameter.kind)) {
        return flatten_param_pattern(std::move(*typed->pattern), recording_kind_of_type(*typed->type));
    }
    Span receiver_span = joined_span(to_tokens(parameter));
    std::vector<BoundName> out;
    out.emplace_back(Ident{"self", receiver_span}, RecordingKind::ByDebug);
    return out;
}

RecordedParam apply_self_alias(const ParsedTypePath* self_type, BoundName name) {
    auto& [ident, kind] = name;
    if (self_type && ident.text == "_self") {
        Ident shown{"self", ident.span};
        return RecordedParam{std::move(shown), std::move(ident), kind};
    }
    // Copied first, since the next line moves `ident` into the bound name.
    Ident shown = ident;
    return RecordedParam{std::move(shown), std::move(ident), kind};
}

TokenStream render_param_field(const RecordedParam& param) {
    TokenStream shown;
    TokenStream bound;
    shown.push(param.shown_name);
    bound.push(param.bound_name);
    if (param.recording == RecordingKind::ByValue) {
        return quote("#SHOWN = #BOUND", Span::call_site(), {{"SHOWN", &shown}, {"BOUND", &bound}});
    }
    // The `&` keeps the field from moving the parameter, which the body still needs. A ByDebug
    // `user` prints as `user = ::quorvel::field::debug(& user)`, a ByValue `count` as `count =
    // count`.
    return quote("#SHOWN = ::quorvel::field::debug(& #BOUND)", Span::call_site(),
                 {{"SHOWN", &shown}, {"BOUND", &bound}});
}

}  // namespace qv
