/*
 * Turns the argument tokens of the attribute into one record, reading left to right until the
 * stream ends. The main loop probes the next token, refuses a repeat of most arguments, and hands
 * the stream to the parser for that argument, which takes its own keyword along with its value.
 * Results land in optionals that start out empty, so a filled optional doubles as the mark that
 * the argument was already seen. Skipped names live in a list and a text index that are updated
 * together.
 */
#include "attr/argument_record.h"

#include "attr/keywords.h"
#include "syntax/tree_expr.h"

namespace qv {

// The index decides first, so a repeated text leaves both containers as they were. The text is
// copied into the index before the name is moved into the list.
bool SkippedNames::insert(Ident name) {
    if (!index_.insert(name.text).second) return false;
    names_.push_back(std::move(name));
    return true;
}

ArgumentRecord default_argument_record() { return ArgumentRecord{}; }

// A member added to the record needs a line here too; without it the copy silently keeps that
// member's default value.
ArgumentRecord clone_argument_record(const ArgumentRecord& record) {
    ArgumentRecord copy;
    if (record.span_level) copy.span_level = clone_verbosity_level(*record.span_level);
    if (record.span_name) copy.span_name = clone_string_or_identifier(*record.span_name);
    if (record.span_target) copy.span_target = clone_string_or_identifier(*record.span_target);
    copy.parent_expr = record.parent_expr;
    copy.follows_from_expr = record.follows_from_expr;
    copy.skipped_names = record.skipped_names;
    copy.all_parameters_skipped = record.all_parameters_skipped;
    if (record.custom_fields) copy.custom_fields = clone_custom_field_list(*record.custom_fields);
    if (record.error_event) copy.error_event = clone_event_options(*record.error_event);
    if (record.return_event) copy.return_event = clone_event_options(*record.return_event);
    copy.unrecognized_warnings = record.unrecognized_warnings;
    return copy;
}

template <class Keyword>
Result<StringOrIdentifier> parse_keyword_string_value(ParseStream& s) {
    QV_TRY(Keyword::parse_keyword(s));
    QV_TRY(s.parse_punct("="));
    return parse_string_or_identifier(s);
}

template <class Keyword>
Result<ParsedExpression> parse_keyword_expression_value(ParseStream& s) {
    QV_TRY(Keyword::parse_keyword(s));
    QV_TRY(s.parse_punct("="));
    return parse_expression(s);
}

// The template bodies are visible in this source file only, so other files can link just the
// instantiations named here. Another keyword needs its own line.
template Result<StringOrIdentifier> parse_keyword_string_value<NameKeyword>(ParseStream&);
template Result<StringOrIdentifier> parse_keyword_string_value<TargetKeyword>(ParseStream&);
template Result<ParsedExpression> parse_keyword_expression_value<ParentKeyword>(ParseStream&);
template Result<ParsedExpression> parse_keyword_expression_value<FollowsFromKeyword>(ParseStream&);

Result<SkippedNames> parse_skip_list(ParseStream& s) {
    QV_TRY(SkipKeyword::parse_keyword(s));
    QV_TRY_ASSIGN(GroupStream parens, s.parse_group(Delimiter::Parenthesis));
    ParseStream& inner = parens.content;
    // The whole list is read before names are compared, so that a fault
    // later in the list wins over a repeated name.
    std::vector<Ident> written;
    // A comma may follow the last name: in `skip(a, b,)` the loop ends after the second comma.
    // Each comma needs a name before it, and `skip()` gives an empty set.
    while (!inner.at_end()) {
        QV_TRY_ASSIGN(Ident name, inner.parse_any_ident());
        written.push_back(std::move(name));
        if (inner.at_end()) break;
        QV_TRY(inner.parse_punct(","));
    }
    SkippedNames names;
    for (Ident& name : written) {
        // The span is copied first because `insert` takes the name by value, which leaves `name`
        // moved from even when it is refused.
        Span span = name.span;
        if (!names.insert(std::move(name))) return SyntaxError(span, "tried to skip the same field twice");
    }
    return names;
}

namespace {

constexpr std::string_view kStringLiteral = "string literal";
constexpr std::string_view kComma = "`,`";

}  // namespace

Result<ArgumentRecord> parse_argument_record(ParseStream& s) {
    ArgumentRecord record = default_argument_record();
    while (!s.at_end()) {
        // The probes exclude one another; their order is the order of the
        // alternatives in the message for an unrecognised token.
        Lookahead look(s);
        if (look.peek(NameKeyword::peek_keyword, NameKeyword::keyword_display_text())) {
            // The repeat is tested before anything is consumed, so the error is raised while the
            // stream still stands at the second keyword.
            if (record.span_name) return s.error("expected only a single `name` argument");
            QV_TRY_ASSIGN(record.span_name, parse_keyword_string_value<NameKeyword>(s));
        } else if (look.peek(peek_string_literal_token, kStringLiteral)) {
            // A bare string literal fills the same slot as `name = ...`, so `"a", name = "b"` is
            // refused as a repeated name.
            if (record.span_name) return s.error("expected only a single `name` argument");
            QV_TRY_ASSIGN(record.span_name, parse_string_or_identifier(s));
        } else if (look.peek(TargetKeyword::peek_keyword, TargetKeyword::keyword_display_text())) {
            if (record.span_target) return s.error("expected only a single `target` argument");
            QV_TRY_ASSIGN(record.span_target, parse_keyword_string_value<TargetKeyword>(s));
        } else if (look.peek(ParentKeyword::peek_keyword, ParentKeyword::keyword_display_text())) {
            if (record.parent_expr) return s.error("expected only a single `parent` argument");
            QV_TRY_ASSIGN(record.parent_expr, parse_keyword_expression_value<ParentKeyword>(s));
        } else if (look.peek(FollowsFromKeyword::peek_keyword, FollowsFromKeyword::keyword_display_text())) {
            if (record.follows_from_expr) return s.error("expected only a single `follows_from` argument");
            QV_TRY_ASSIGN(record.follows_from_expr, parse_keyword_expression_value<FollowsFromKeyword>(s));
        } else if (look.peek(LevelKeyword::peek_keyword, LevelKeyword::keyword_display_text())) {
            if (record.span_level) return s.error("expected only a single `level` argument");
            QV_TRY_ASSIGN(record.span_level, parse_level_argument(s));
        } else if (look.peek(SkipKeyword::peek_keyword, SkipKeyword::keyword_display_text())) {
            // An empty `skip()` counts as no `skip` at all.
            if (!record.skipped_names.empty()) return s.error("expected only a single `skip` argument");
            if (record.all_parameters_skipped) return s.error("expected either `skip` or `skip_all` argument");
            QV_TRY_ASSIGN(record.skipped_names, parse_skip_list(s));
        } else if (look.peek(SkipAllKeyword::peek_keyword, SkipAllKeyword::keyword_display_text())) {
            if (record.all_parameters_skipped) return s.error("expected only a single `skip_all` argument");
            // Only a list with names conflicts here: `skip(), skip_all` passes, while `skip_all,
            // skip()` is stopped by the flag test in the branch above.
            if (!record.skipped_names.empty()) return s.error("expected either `skip` or `skip_all` argument");
            QV_TRY(SkipAllKeyword::parse_keyword(s));
            record.all_parameters_skipped = true;
        } else if (look.peek(FieldsKeyword::peek_keyword, FieldsKeyword::keyword_display_text())) {
            // An empty `fields()` still fills the optional, so a second `fields` after it is
            // refused.
            if (record.custom_fields) return s.error("expected only a single `fields` argument");
            QV_TRY_ASSIGN(record.custom_fields, parse_custom_field_list(s));
        } else if (look.peek(ErrKeyword::peek_keyword, ErrKeyword::keyword_display_text())) {
            QV_TRY(ErrKeyword::parse_keyword(s));
            // The options are replaced as a whole, not merged: `err(level = "info"), err(Debug)`
            // ends with the Debug mode and no level.
            QV_TRY_ASSIGN(record.error_event, parse_event_options(s));
        } else if (look.peek(RetKeyword::peek_keyword, RetKeyword::keyword_display_text())) {
            QV_TRY(RetKeyword::parse_keyword(s));
            QV_TRY_ASSIGN(record.return_event, parse_event_options(s));
        } else if (look.peek(peek_comma_token, kComma)) {
            // Commas are consumed wherever they stand, so leading, doubled and trailing ones are
            // accepted.
            QV_TRY(s.parse_punct(","));
        } else {
            // Not an error: the token tree is skipped and reported as a
            // deprecation warning at its place.
            record.unrecognized_warnings.push_back(look.error());
            // Skipping the tree keeps the loop moving. One tree is a single token or a whole
            // group, so `foo = 1` leaves three warnings and `foo(a, b)` leaves two.
            QV_TRY(s.parse_token_tree());
        }
    }
    return record;
}

}  // namespace qv
