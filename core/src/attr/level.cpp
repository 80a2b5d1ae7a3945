/*
 * Reads level values and string-or-identifier values from the argument stream into variants, and
 * prints those variants back as tokens. A level word and a level number go through the same
 * ordered list of five, so both spellings end in the same alternative, while a path is stored
 * unjudged for the Rust compiler to resolve. Parsing consumes tokens and reports failure through
 * `Result`; printing only appends to the stream it is given.
 */
#include "attr/level.h"

#include <charconv>
#include <string_view>

#include "attr/keywords.h"
#include "syntax/quote.h"
#include "syntax/tree_types.h"

namespace qv {

namespace {

constexpr std::string_view kUnknownLevel =
    "unknown verbosity level, expected one of \"trace\", \"debug\", \"info\", \"warn\", or \"error\", "
    "or a number 1-5";

// Folds A-Z alone and ignores the locale, so the bytes of a multi-byte UTF-8 character pass
// through unchanged.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

// The five levels in order, so that the first match wins.
template <class F>
std::optional<VerbosityLevel> first_level_where(F&& matches) {
    if (matches(std::string_view("trace"), 1)) return Trace{};
    if (matches(std::string_view("debug"), 2)) return Debug{};
    if (matches(std::string_view("info"), 3)) return Info{};
    if (matches(std::string_view("warn"), 4)) return Warn{};
    if (matches(std::string_view("error"), 5)) return Error{};
    return std::nullopt;
}

}  // namespace

bool integer_literal_equals(const IntLit& literal, uint64_t value) {
    std::string_view digits = literal.base10_digits;
    uint64_t parsed = 0;
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    // from_chars for an unsigned type rejects a leading '-' and overflow.
    auto [end, ec] = std::from_chars(first, last, parsed);
    // The error code must be tested as well as the value: after an overflow `parsed` is still 0
    // and would otherwise equal a `value` of 0. Requiring `end == last` turns down text of which
    // only a prefix is digits.
    return ec == std::errc() && end == last && !digits.empty() && parsed == value;
}

// A failed probe leaves its description in `look`, so the error at the end can list all three
// accepted forms. The probes consume nothing; the branch taken does.
Result<VerbosityLevel> parse_level_argument(ParseStream& s) {
    QV_TRY(LevelKeyword::parse_keyword(s));
    QV_TRY(s.parse_punct("="));

    Lookahead look(s);
    if (look.peek(peek_string_literal_token, "string literal")) {
        QV_TRY_ASSIGN(StringLit lit, s.parse_string_literal());
        // Only the words are compared here, so `level = "WARN"` gives `Warn` but `level = "4"` is
        // an unknown level.
        std::optional<VerbosityLevel> level = first_level_where(
            [&](std::string_view word, uint64_t) { return ascii_equal_ignoring_case(lit.value, word); });
        if (!level) return s.error(kUnknownLevel);
        return std::move(*level);
    }
    if (look.peek(peek_int_literal_token, "integer literal")) {
        QV_TRY_ASSIGN(IntLit lit, s.parse_int_literal());
        // For `level = 4` the rows 1 to 3 fail and the fourth gives `Warn`; 0 and 6 match no row.
        std::optional<VerbosityLevel> level =
            first_level_where([&](std::string_view, uint64_t number) { return integer_literal_equals(lit, number); });
        if (!level) return s.error(kUnknownLevel);
        return std::move(*level);
    }
    // An unquoted `level = info` comes here too and becomes a `UserPath`, not `Info`.
    if (look.peek(peek_ident_token, "identifier")) {
        QV_TRY_ASSIGN(ParsedPath path, parse_path(s, PathStyle::Type));
        return VerbosityLevel(UserPath{std::move(path)});
    }
    return look.error();
}

VerbosityLevel clone_verbosity_level(const VerbosityLevel& level) { return level; }

namespace {
// The constant's name under `::quorvel::Level` for each of the five levels.
struct LevelConstant {
    std::string_view operator()(const Trace&) const { return "TRACE"; }
    std::string_view operator()(const Debug&) const { return "DEBUG"; }
    std::string_view operator()(const Info&) const { return "INFO"; }
    std::string_view operator()(const Warn&) const { return "WARN"; }
    std::string_view operator()(const Error&) const { return "ERROR"; }
    // `std::visit` needs an overload for each alternative; `emit_verbosity_level` returns before a
    // path could reach this one.
    std::string_view operator()(const UserPath&) const { return {}; }
};
}  // namespace

void emit_verbosity_level(const VerbosityLevel& level, TokenStream& out) {
    if (const auto* user = std::get_if<UserPath>(&level)) {
        print(user->path, out);
        return;
    }
    // The leading `::` makes the path start at a crate name, so an item called `quorvel` in the
    // user's module cannot capture it.
    push_punct(out, "::");
    push_ident(out, "quorvel");
    push_punct(out, "::");
    push_ident(out, "Level");
    push_punct(out, "::");
    push_ident(out, std::visit(LevelConstant{}, level));
}

Result<StringOrIdentifier> parse_string_or_identifier(ParseStream& s) {
    if (s.peek_string_literal()) {
        QV_TRY_ASSIGN(StringLit lit, s.parse_string_literal());
        // The token is kept rather than the literal's value, so quoting, escapes and span survive
        // until it is emitted.
        return StringOrIdentifier(StringLiteral{std::move(lit.token)});
    }
    QV_TRY_ASSIGN(Ident ident, s.parse_ident());
    return StringOrIdentifier(Identifier{std::move(ident)});
}

StringOrIdentifier clone_string_or_identifier(const StringOrIdentifier& value) { return value; }

void emit_string_or_identifier(const StringOrIdentifier& value, TokenStream& out) {
    if (const auto* lit = std::get_if<StringLiteral>(&value)) {
        out.push(lit->token);
    } else {
        out.push(std::get<Identifier>(value).token);
    }
}

}  // namespace qv
