// Custom fields: the entries of `fields(...)`, each naming a span field,
// optionally with a value and a formatting mark.
//
//   fields(result, request.method = req.method(), ?a, {K} = %x)
//
// Keys are dotted paths of identifiers (keywords included: `self.name`) or
// an expression in braces. Every value owns what it holds and copies deeply.
#pragma once

#include <optional>
#include <variant>

#include "syntax/parse_stream.h"
#include "syntax/result.h"
#include "syntax/token.h"
#include "syntax/tree_expr.h"
#include "syntax/tree_fwd.h"

namespace qv {

// How a value is recorded: `?` (Debug formatting), `%` (Display formatting)
// or as it is. Holds no token; a printed mark is a new token.
enum class FieldSigil { DebugMark, DisplayMark, NoMark };

// `{EXPR}`: the expression inside the braces (the braces are not kept).
struct BracedExpression {
    ParsedExpression expr;
};
// `a.b.c`: the identifiers with the dots between them, as written.
struct DottedPath {
    Punctuated<Ident> segments;
};

using FieldKey = std::variant<BracedExpression, DottedPath>;

struct CustomField {
    FieldKey field_key;
    std::optional<ParsedExpression> value_expr;  // absent when no `=` was written
    FieldSigil field_sigil = FieldSigil::NoMark;
};

// The entries in written order, with the commas written between them (and
// maybe one after the last), each comma kept with its span.
using CustomFieldList = Punctuated<CustomField>;

// `fields(...)`, the stream positioned at the `fields` keyword.
Result<CustomFieldList> parse_custom_field_list(ParseStream& s);
// One entry, inside the parentheses.
Result<CustomField> parse_custom_field(ParseStream& s);

// Deep copies, sharing nothing with the source.
CustomFieldList clone_custom_field_list(const CustomFieldList& list);
CustomField clone_custom_field(const CustomField& field);
FieldKey clone_field_key(const FieldKey& key);
FieldSigil clone_field_sigil(FieldSigil sigil);

// Token output. Tokens that were written keep their spans; the tokens added
// here (`=`, marks, `::quorvel::field::Empty`, the braces of a key) carry the
// call-site span.
void emit_custom_field_list(const CustomFieldList& list, TokenStream& out);
void emit_custom_field(const CustomField& field, TokenStream& out);
void emit_field_key(const FieldKey& key, TokenStream& out);
void emit_field_sigil(FieldSigil sigil, TokenStream& out);

}  // namespace qv
