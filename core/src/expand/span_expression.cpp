/*
 * Assembles the span macro call from a function's parameters and the parsed attribute arguments.
 * Parameter patterns are flattened into recorded names, the skip list is checked against them, and
 * the names that survive filtering are rendered as fields. Custom field values are then renamed
 * from shown names to bound names and emitted last. The recorded list is consumed by that
 * renaming, so the skip check and the filtering have to come first.
 */
#include "expand/span_expression.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "attr/argument_record.h"
#include "attr/queries.h"
#include "expand/field_value_renamer.h"
#include "expand/param_recording.h"
#include "syntax/quote.h"
#include "syntax/tree.h"

namespace qv {

namespace {

std::vector<RecordedParam> record_parameters(const Punctuated<ParsedParameter>& parameters,
                                             const ParsedTypePath* self_type) {
    // flatten_parameter consumes its argument, so it is fed from a copy and the caller's list
    // stays whole. One parameter may yield several names, and they all go into one flat list in
    // parameter order.
    Punctuated<ParsedParameter> copy = parameters;
    std::vector<RecordedParam> recorded;
    for (ParsedParameter& parameter : copy.items) {
        for (BoundName& name : flatten_parameter(std::move(parameter))) {
            recorded.push_back(apply_self_alias(self_type, std::move(name)));
        }
    }
    return recorded;
}

// The first skipped name, in written order, that no recorded parameter shows.
const Ident* first_missing_skip(const ArgumentRecord& record, const std::vector<RecordedParam>& recorded) {
    // Names are compared by text alone, so spans play no part. With parameters a and b, skipping
    // a, x, y returns x. The pointer refers into the record's own list and is valid only while
    // that list is unchanged.
    for (const Ident& name : record.skipped_names) {
        bool found = std::any_of(recorded.begin(), recorded.end(),
                                 [&](const RecordedParam& p) { return p.shown_name.text == name.text; });
        if (!found) return &name;
    }
    return nullptr;
}

TokenStream skip_error(const Ident& name) {
    TokenStream message;
    push_string_literal(message, "attempting to skip non-existent parameter", name.span);
    return quote("compile_error!(#MESSAGE)", name.span, {{"MESSAGE", &message}});
}

// Takes the recorded names by value because both halves of each pair are moved into the renamer.
// Fields without a value expression are left untouched.
void rename_custom_values(CustomFieldList& fields, std::vector<RecordedParam> recorded,
                          const ParsedTypePath* self_type) {
    FieldValueRenamer renamer;
    if (self_type) renamer.type_substitutions.emplace_back("Self", *self_type);
    for (RecordedParam& param : recorded) {
        renamer.ident_substitutions.emplace_back(std::move(param.shown_name), std::move(param.bound_name));
    }
    for (CustomField& field : fields.items) {
        if (field.value_expr) renamer.visit_expression(*field.value_expr);
    }
}

// `::quorvel::span!(target: TARGET, parent: PARENT, LEVEL, NAME, FIELD, ..., CUSTOM)`.
TokenStream span_invocation(const TokenStream& target, const std::optional<TokenStream>& parent,
                            const TokenStream& level, const TokenStream& name,
                            const std::vector<TokenStream>& param_fields, const TokenStream& custom) {
    // Each part brings its own trailing comma, so a missing parent or an empty field list leaves
    // no stray one. The custom list comes last and is appended as it is.
    TokenStream args = quote("target: #TARGET,", Span::call_site(), {{"TARGET", &target}});
    if (parent) args.append(quote("parent: #PARENT,", Span::call_site(), {{"PARENT", &*parent}}));
    args.append(quote("#LEVEL, #NAME,", Span::call_site(), {{"LEVEL", &level}, {"NAME", &name}}));
    for (const TokenStream& field : param_fields) {
        args.append(quote("#FIELD,", Span::call_site(), {{"FIELD", &field}}));
    }
    args.append(custom);
    return quote("::quorvel::span!(#ARGS)", Span::call_site(), {{"ARGS", &args}});
}

}  // namespace

bool leaves_param_unclaimed(const CustomField& field, const Ident& shown_name) {
    const auto* dotted = std::get_if<DottedPath>(&field.field_key);
    if (!dotted || dotted->segments.items.empty()) return true;
    const Ident& first = dotted->segments.items.front();
    // A one-segment key x has the same identifier first and last, so it claims parameter x. A key
    // x.len has different ends and leaves x to be recorded as well.
    const Ident& last = dotted->segments.items.back();
    if (first.text != last.text) return true;
    return first.text != shown_name.text;
}

bool keeps_param_field(const ArgumentRecord& record, const RecordedParam& param) {
    if (record.all_parameters_skipped) return false;
    if (record.skipped_names.contains(param.shown_name)) return false;
    if (!record.custom_fields) return true;
    const auto& fields = record.custom_fields->items;
    return std::all_of(fields.begin(), fields.end(),
                       [&](const CustomField& field) { return leaves_param_unclaimed(field, param.shown_name); });
}

TokenStream emit_span_expression(const Punctuated<ParsedParameter>& parameters, const ParsedTypePath* self_type,
                                 ArgumentRecord& record, VerbosityLevel level, const TokenStream& name) {
    std::vector<RecordedParam> recorded = record_parameters(parameters, self_type);

    if (const Ident* missing = first_missing_skip(record, recorded)) return skip_error(*missing);

    TokenStream target = target_tokens(record);
    std::optional<TokenStream> parent;
    if (record.parent_expr) parent = to_tokens(*record.parent_expr);

    std::vector<TokenStream> param_fields;
    for (const RecordedParam& param : recorded) {
        if (keeps_param_field(record, param)) param_fields.push_back(render_param_field(param));
    }

    TokenStream custom;
    if (record.custom_fields) {
        // Must follow the filtering loop, because recorded is moved from here, and precede the
        // emission, which prints the values rewritten in place.
        rename_custom_values(*record.custom_fields, std::move(recorded), self_type);
        emit_custom_field_list(*record.custom_fields, custom);
    }

    TokenStream level_tokens;
    emit_verbosity_level(level, level_tokens);
    return span_invocation(target, parent, level_tokens, name, param_fields, custom);
}

}  // namespace qv
