/*
 * Runs tables of literal source texts through literal_kind, string_literal_value and
 * integer_literal_digits and compares each answer with the one written beside it. Each table feeds
 * a value-parameterized suite, so every row is a test of its own and a failing row doesn't hide
 * the others. The last two functions answer with an optional, where nullopt stands for text that
 * has no such value.
 */
#include "syntax/literal.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace qv {
namespace {

struct KindCase {
    const char* text;
    LiteralKind kind;
    // googletest prints a parameter through this operator, so a failure shows the literal's text
    // instead of a dump of the struct's bytes.
    friend std::ostream& operator<<(std::ostream& os, const KindCase& c) { return os << c.text; }
};

class LiteralKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(LiteralKinds, ReadOffTheText) { EXPECT_EQ(literal_kind(GetParam().text), GetParam().kind); }

// The base decides what a letter means: 0x01_f32 is an Int because f, 3 and 2 are hex digits,
// while 2f32 is a Float through its suffix alone. A sign is not part of a literal, so -1 is
// Unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiteralKinds,
    ::testing::Values(
        KindCase{R"("a")", LiteralKind::Str}, KindCase{R"("a\"b"suffix)", LiteralKind::Str},
        KindCase{R"(r"a")", LiteralKind::RawStr}, KindCase{R"(r##"a"#"##)", LiteralKind::RawStr},
        KindCase{R"(b"a")", LiteralKind::ByteStr}, KindCase{R"(br#"a"#)", LiteralKind::RawByteStr},
        KindCase{R"(c"a")", LiteralKind::CStr}, KindCase{R"(cr"a")", LiteralKind::RawCStr},
        KindCase{"'a'", LiteralKind::Char}, KindCase{R"('\'')", LiteralKind::Char},
        KindCase{"b'a'", LiteralKind::Byte},
        KindCase{"1", LiteralKind::Int}, KindCase{"0x1f", LiteralKind::Int}, KindCase{"1_000u64", LiteralKind::Int},
        KindCase{"0x01_f32", LiteralKind::Int}, KindCase{"0b1010i8", LiteralKind::Int},
        KindCase{"1.0", LiteralKind::Float}, KindCase{"1e5", LiteralKind::Float}, KindCase{"2f32", LiteralKind::Float},
        KindCase{"1.", LiteralKind::Float}, KindCase{"1.5E-3_f64", LiteralKind::Float},
        // Not one literal token.
        KindCase{"", LiteralKind::Unknown}, KindCase{"x", LiteralKind::Unknown}, KindCase{"\"a", LiteralKind::Unknown},
        KindCase{R"(r#"a")", LiteralKind::Unknown}, KindCase{"1.0.0", LiteralKind::Unknown},
        KindCase{"0b12", LiteralKind::Unknown}, KindCase{"1e", LiteralKind::Unknown},
        KindCase{"0x", LiteralKind::Unknown}, KindCase{"\"a\" x", LiteralKind::Unknown},
        KindCase{"-1", LiteralKind::Unknown}, KindCase{"0x1.5", LiteralKind::Unknown}));

struct ValueCase {
    const char* text;
    std::optional<std::string> value;
    friend std::ostream& operator<<(std::ostream& os, const ValueCase& c) { return os << c.text; }
};

class StringValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(StringValues, ResolveEscapes) { EXPECT_EQ(string_literal_value(GetParam().text), GetParam().value); }

INSTANTIATE_TEST_SUITE_P(
    Cases, StringValues,
    ::testing::Values(
        ValueCase{R"("plain")", "plain"},
        ValueCase{R"("\n\r\t\\\0\'\"")", std::string("\n\r\t\\\0'\"", 7)},
        ValueCase{R"("\x41\x7F")", "A\x7F"},
        ValueCase{R"("\u{48}\u{e9}\u{1F600}\u{1_0}")", "H\xC3\xA9\xF0\x9F\x98\x80\x10"},
        ValueCase{"\"one \\\n   \t two\"", "one two"},
        ValueCase{"\"crlf\\\r\n  next\"", "crlfnext"},
        ValueCase{"\"multi\nline\"", "multi\nline"},
        ValueCase{R"("é"suffix)", "\xC3\xA9"},
        ValueCase{R"(r"a\n")", "a\\n"},
        ValueCase{R"(r#"say "hi""#)", "say \"hi\""},
        ValueCase{"r\"a\r\nb\"", "a\nb"},
        // Bad escapes and other kinds have no string value.
        ValueCase{R"("\q")", std::nullopt}, ValueCase{R"("\x80")", std::nullopt},
        ValueCase{R"("\u{D800}")", std::nullopt}, ValueCase{"\"a\rb\"", std::nullopt},
        ValueCase{R"(b"a")", std::nullopt}, ValueCase{R"(c"a")", std::nullopt}, ValueCase{"'a'", std::nullopt},
        ValueCase{"1", std::nullopt}, ValueCase{"\"open", std::nullopt}));

struct DigitsCase {
    const char* text;
    // Decimal text rather than a number, so a row can hold values wider than any built-in integer,
    // such as the one with 40 hex digits.
    std::optional<std::string> digits;
    friend std::ostream& operator<<(std::ostream& os, const DigitsCase& c) { return os << c.text; }
};

class IntegerDigits : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(IntegerDigits, InBaseTen) { EXPECT_EQ(integer_literal_digits(GetParam().text), GetParam().digits); }

// In hex, e is a digit and not an exponent: 0x1e3 is 256 + 224 + 3 = 483. Likewise 0x01_f32 is
// 0x1f32 = 7986, with no suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerDigits,
    ::testing::Values(
        DigitsCase{"0", "0"}, DigitsCase{"42", "42"}, DigitsCase{"007", "7"}, DigitsCase{"1_000_000", "1000000"},
        DigitsCase{"255u8", "255"}, DigitsCase{"1usize", "1"}, DigitsCase{"3_i64", "3"},
        DigitsCase{"0x1f", "31"}, DigitsCase{"0xFFu8", "255"}, DigitsCase{"0x1e3", "483"},
        DigitsCase{"0x01_f32", "7986"}, DigitsCase{"0o777", "511"}, DigitsCase{"0b1111_0000", "240"},
        DigitsCase{"0b________1", "1"}, DigitsCase{"0xffff_ffff_ffff_ffffu64", "18446744073709551615"},
        DigitsCase{"0x1234567890abcdef1234567890abcdef12345678", "103929005307927756724354605802047639613112342136"},
        DigitsCase{"340282366920938463463374607431768211455u128", "340282366920938463463374607431768211455"},
        DigitsCase{"1.0", std::nullopt}, DigitsCase{"1e5", std::nullopt}, DigitsCase{"2f32", std::nullopt},
        DigitsCase{"1.", std::nullopt}, DigitsCase{"0b12", std::nullopt}, DigitsCase{"0x", std::nullopt},
        DigitsCase{"\"1\"", std::nullopt}, DigitsCase{"x1", std::nullopt}));

}  // namespace
}  // namespace qv
