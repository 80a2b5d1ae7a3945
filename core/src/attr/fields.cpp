/*
 * Parses the entries of `fields(...)` into keys, optional values and marks, and writes them back
 * as tokens. Parsing accepts a mark before the key or before the value but stores a single one per
 * field. Output therefore follows a fixed form that depends on whether a value exists, and may
 * place the mark elsewhere than it was written. Commas and dots are kept beside the items they
 * separate, so lists and paths print back with their own punctuation.
 */
#include "attr/fields.h"

#include "attr/keywords.h"
#include "syntax/quote.h"
#include "syntax/tree_expr.h"

namespace qv {

namespace {

// `%` or `?` if one is next; nothing otherwise.
std::optional<FieldSigil> parse_optional_sigil(ParseStream& s) {
    if (s.parse_optional_punct("%")) return FieldSigil::DisplayMark;
    if (s.parse_optional_punct("?")) return FieldSigil::DebugMark;
    return std::nullopt;
}

Result<FieldKey> parse_field_key(ParseStream& s) {
    if (s.peek_group(Delimiter::Brace)) {
        QV_TRY_ASSIGN(GroupStream braces, s.parse_group(Delimiter::Brace));
        // Tokens left inside the braces are reported by the whole-input parse.
        QV_TRY_ASSIGN(ParsedExpression expr, parse_expression(braces.content));
        return FieldKey(BracedExpression{std::move(expr)});
    }
    DottedPath path;
    QV_TRY_ASSIGN(Ident first, s.parse_any_ident());
    path.segments.push(std::move(first));
    // Segments and dots alternate, so `a.b.c` stores three segments and two dots. An identifier is
    // required after each dot, which makes a trailing dot an error.
    while (std::optional<PunctToken> dot = s.parse_optional_punct(".")) {
        path.segments.push_separator(*dot);
        QV_TRY_ASSIGN(Ident next, s.parse_any_ident());
        path.segments.push(std::move(next));
    }
    return FieldKey(std::move(path));
}

}  // namespace

Result<CustomFieldList> parse_custom_field_list(ParseStream& s) {
    QV_TRY(FieldsKeyword::parse_keyword(s));
    QV_TRY_ASSIGN(GroupStream parens, s.parse_group(Delimiter::Parenthesis));
    ParseStream& inner = parens.content;
    CustomFieldList list;
    while (!inner.at_end()) {
        QV_TRY_ASSIGN(CustomField field, parse_custom_field(inner));
        list.push(std::move(field));
        // Leaving here means no comma followed the last entry. With `a, b,` the loop condition
        // ends the parse instead, and the list holds two items and two separators.
        if (inner.at_end()) break;
        QV_TRY_ASSIGN(PunctToken comma, inner.parse_punct(","));
        list.push_separator(comma);
    }
    return list;
}

Result<CustomField> parse_custom_field(ParseStream& s) {
    // The mark must be taken before the key, since a key can start only with an identifier or a
    // brace.
    FieldSigil sigil = parse_optional_sigil(s).value_or(FieldSigil::NoMark);
    QV_TRY_ASSIGN(FieldKey key, parse_field_key(s));
    std::optional<ParsedExpression> value;
    if (s.parse_optional_punct("=")) {
        // A mark after `=` takes the place of one in front of the key.
        if (std::optional<FieldSigil> mark = parse_optional_sigil(s)) sigil = *mark;
        // `?a = x` keeps the Debug mark from the front, while `?a = %x` ends with the Display
        // mark.
        QV_TRY_ASSIGN(value, parse_expression(s));
    }
    return CustomField{std::move(key), std::move(value), sigil};
}

CustomFieldList clone_custom_field_list(const CustomFieldList& list) { return list; }
CustomField clone_custom_field(const CustomField& field) { return field; }
FieldKey clone_field_key(const FieldKey& key) { return key; }
FieldSigil clone_field_sigil(FieldSigil sigil) { return sigil; }

void emit_custom_field_list(const CustomFieldList& list, TokenStream& out) {
    for (size_t i = 0; i < list.items.size(); ++i) {
        emit_custom_field(list.items[i], out);
        // The last item has a separator only if a trailing comma was written, hence the bound
        // check.
        if (i < list.separators.size()) out.push(list.separators[i].chars[0]);
    }
}

void emit_custom_field(const CustomField& field, TokenStream& out) {
    if (field.value_expr) {
        emit_field_key(field.field_key, out);
        push_punct(out, "=");
        // The mark is written after `=` wherever it was read, so `?a = x` comes out as `a = ?x`.
        emit_field_sigil(field.field_sigil, out);
        print(*field.value_expr, out);
    } else if (field.field_sigil == FieldSigil::NoMark) {
        // With neither value nor mark the field is declared without a value: `result` becomes
        // `result = ::quorvel::field::Empty`.
        emit_field_key(field.field_key, out);
        push_punct(out, "=");
        push_punct(out, "::");
        push_ident(out, "quorvel");
        push_punct(out, "::");
        push_ident(out, "field");
        push_punct(out, "::");
        push_ident(out, "Empty");
    } else {
        // A marked key without a value is written in the short form, so `?a` stays `?a`.
        emit_field_sigil(field.field_sigil, out);
        emit_field_key(field.field_key, out);
    }
}

void emit_field_key(const FieldKey& key, TokenStream& out) {
    if (const auto* braced = std::get_if<BracedExpression>(&key)) {
        // The parsed key holds only the inner expression, so it is printed into its own stream and
        // wrapped in a new brace group.
        TokenStream inner;
        print(braced->expr, inner);
        push_group(out, Delimiter::Brace, std::move(inner));
        return;
    }
    const Punctuated<Ident>& segments = std::get<DottedPath>(key).segments;
    for (size_t i = 0; i < segments.items.size(); ++i) {
        out.push(segments.items[i]);
        if (i < segments.separators.size()) out.push(segments.separators[i].chars[0]);
    }
}

// `NoMark` writes nothing, so callers can pass any mark without testing it first.
void emit_field_sigil(FieldSigil sigil, TokenStream& out) {
    switch (sigil) {
        case FieldSigil::DebugMark: push_punct(out, "?"); break;
        case FieldSigil::DisplayMark: push_punct(out, "%"); break;
        case FieldSigil::NoMark: break;
    }
}

}  // namespace qv
