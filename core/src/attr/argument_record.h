// The parsed arguments of `#[instrument(...)]` and the grammar of the
// argument list: items in any order, commas optional, each keyword at most
// once (but `err` and `ret`, where the last one wins), unrecognised token
// trees kept as warnings.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "attr/event_options.h"
#include "attr/fields.h"
#include "attr/level.h"
#include "syntax/parse_stream.h"
#include "syntax/result.h"
#include "syntax/syntax_error.h"
#include "syntax/tree_expr.h"

namespace qv {

// Identifiers in the order in which they were written, each with its span.
// Two names are the same when their texts as printed are equal (a raw
// identifier keeps its `r#`); spans are never compared.
class SkippedNames {
public:
    bool empty() const { return names_.empty(); }
    size_t size() const { return names_.size(); }
    bool contains(std::string_view text) const { return index_.find(text) != index_.end(); }
    bool contains(const Ident& name) const { return contains(name.text); }
    // Adds the name at the end unless the set holds it already; says whether it did.
    bool insert(Ident name);
    std::vector<Ident>::const_iterator begin() const { return names_.begin(); }
    std::vector<Ident>::const_iterator end() const { return names_.end(); }
    const Ident& operator[](size_t i) const { return names_[i]; }

private:
    std::vector<Ident> names_;
    std::set<std::string, std::less<>> index_;
};

struct ArgumentRecord {
    std::optional<VerbosityLevel> span_level;
    std::optional<StringOrIdentifier> span_name;
    std::optional<StringOrIdentifier> span_target;
    std::optional<ParsedExpression> parent_expr;
    std::optional<ParsedExpression> follows_from_expr;
    SkippedNames skipped_names;
    bool all_parameters_skipped = false;
    std::optional<CustomFieldList> custom_fields;
    std::optional<EventOptions> error_event;
    std::optional<EventOptions> return_event;
    // One per unrecognised top-level token tree, in input order.
    std::vector<SyntaxError> unrecognized_warnings;
};

ArgumentRecord default_argument_record();

// A deep copy, member by member.
ArgumentRecord clone_argument_record(const ArgumentRecord& record);

// The whole argument list. The first error ends the parse; warnings
// collected before it are dropped with the record.
Result<ArgumentRecord> parse_argument_record(ParseStream& s);

// `KEYWORD = STRING_OR_IDENT`; instantiated for `NameKeyword` and `TargetKeyword`.
template <class Keyword>
Result<StringOrIdentifier> parse_keyword_string_value(ParseStream& s);

// `KEYWORD = EXPRESSION`; instantiated for `ParentKeyword` and `FollowsFromKeyword`.
template <class Keyword>
Result<ParsedExpression> parse_keyword_expression_value(ParseStream& s);

// `skip(NAME, ...)`, any identifier as a name; a name written twice fails.
Result<SkippedNames> parse_skip_list(ParseStream& s);

}  // namespace qv
