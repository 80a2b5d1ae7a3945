// Level and name values of the argument language.
//
// `VerbosityLevel` is the value of `level = ...`: one of the five levels,
// written as a word ("trace" .. "error", any ASCII case) or a number (1-5),
// or a path written by the user (`Level::WARN`, a constant's name), kept as
// parsed. `StringOrIdentifier` is the value of `name = ...` and
// `target = ...`, and of a bare string literal naming the span.
#pragma once

#include <cstdint>
#include <variant>

#include "syntax/parse_stream.h"
#include "syntax/result.h"
#include "syntax/token.h"
#include "syntax/tree_types.h"

namespace qv {

struct Trace {};
struct Debug {};
struct Info {};
struct Warn {};
struct Error {};
// A level given as a path; printed back as its own tokens, spans included.
struct UserPath {
    ParsedPath path;
};

using VerbosityLevel = std::variant<Trace, Debug, Info, Warn, Error, UserPath>;

// One string literal token (plain or raw) as written.
struct StringLiteral {
    Literal token;
};
// One identifier token as written.
struct Identifier {
    Ident token;
};

using StringOrIdentifier = std::variant<StringLiteral, Identifier>;

// `level = VALUE`, the stream positioned at the `level` keyword.
Result<VerbosityLevel> parse_level_argument(ParseStream& s);

// Whether the literal's value, in base-10 digits (sign kept), parses as an
// unsigned 64-bit number equal to `value`.
bool integer_literal_equals(const IntLit& literal, uint64_t value);

VerbosityLevel clone_verbosity_level(const VerbosityLevel& level);

// `::quorvel::Level::TRACE` .. `ERROR` at the call site, or the path's tokens.
void emit_verbosity_level(const VerbosityLevel& level, TokenStream& out);

// A string literal, or else a plain identifier.
Result<StringOrIdentifier> parse_string_or_identifier(ParseStream& s);

StringOrIdentifier clone_string_or_identifier(const StringOrIdentifier& value);

// Appends the one token as written, with its own span.
void emit_string_or_identifier(const StringOrIdentifier& value, TokenStream& out);

}  // namespace qv
