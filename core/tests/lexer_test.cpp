/*
 * Tests the lexer and the token printer, mostly from tables. A fixture class is bound to a row
 * type, one test body lexes the row's source, and the named suites supply the rows, so a new case
 * usually needs just a new row. Tokens are compared as dumped lines, doc comments with the tokens
 * of equivalent attributes, and errors by position and a part of the message. The printer tests
 * print a lexed stream, lex the text again and compare while ignoring spans, because printing
 * moves tokens. Lines and columns start at 1, and columns count bytes.
 */
#include "syntax/lexer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "syntax/printer.h"
#include "token_dump.h"

namespace qv {
namespace {

using testing::dump_tokens;
using Lines = std::vector<std::string>;

// `tokens` holds one line per token: kind, text, then line:column. `joint` and `punct` are the two
// spacings of a punctuation character, and a group gives an `open` and a `close` line around its
// contents. The source is a C string, so a row cannot contain a NUL byte.
struct TokenCase {
    const char* source;
    Lines tokens;
    // GoogleTest uses this to show the parameter of a failing test; without it the report would
    // fall back to the bytes of the struct.
    friend std::ostream& operator<<(std::ostream& os, const TokenCase& c) { return os << c.source; }
};

class LexTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(LexTokens, KindTextAndPosition) {
    const TokenCase& c = GetParam();
    Result<TokenStream> lexed = lex(c.source);
    // ASSERT and not EXPECT, because the next line needs a successful result to dump.
    ASSERT_TRUE(lexed.ok()) << c.source << ": " << lexed.error().message();
    EXPECT_EQ(dump_tokens(lexed.value()), c.tokens) << c.source;
}

// `Москва` has 6 letters but 12 bytes, so the next word starts at column 1 + 12 + 1 = 14. The last
// row shows that the letters of literal prefixes are plain identifiers as long as no quote or `#`
// follows them.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, LexTokens,
    ::testing::Values(
        TokenCase{"fn _x r#match _", {"ident fn 1:1", "ident _x 1:4", "ident r#match 1:7", "ident _ 1:15"}},
        TokenCase{"Москва 東京 café", {"ident Москва 1:1", "ident 東京 1:14", "ident café 1:21"}},
        // After a raw identifier `#` is punctuation, not a reserved prefix.
        TokenCase{"r#let#foo", {"ident r#let 1:1", "punct # 1:6", "ident foo 1:7"}},
        TokenCase{"b c r br cr", {"ident b 1:1", "ident c 1:3", "ident r 1:5", "ident br 1:7", "ident cr 1:10"}}));

// A lifetime comes out as two tokens, a joint quote and an identifier, while a closing quote after
// one character makes a literal: compare `'a` with `'a'`. Suffixes and escapes stay in the
// literal's text undecoded. `'é'` takes 4 bytes, hence the step from column 13 to 18.
INSTANTIATE_TEST_SUITE_P(
    LifetimesAndChars, LexTokens,
    ::testing::Values(
        TokenCase{"'a 'static 'r#fn '_",
                  {"joint ' 1:1", "ident a 1:2", "joint ' 1:4", "ident static 1:5", "joint ' 1:12",
                   "ident r#fn 1:13", "joint ' 1:18", "ident _ 1:19"}},
        TokenCase{"&'a T", {"punct & 1:1", "joint ' 1:2", "ident a 1:3", "ident T 1:5"}},
        TokenCase{"'a: loop", {"joint ' 1:1", "ident a 1:2", "punct : 1:3", "ident loop 1:5"}},
        TokenCase{"'a' '\\n' '\\'' '\"' ' '",
                  {"literal 'a' 1:1", "literal '\\n' 1:5", "literal '\\'' 1:10", "literal '\"' 1:15",
                   "literal ' ' 1:19"}},
        TokenCase{"'\\u{1F600}' 'é' '\\x7F' 'a'suffix",
                  {"literal '\\u{1F600}' 1:1", "literal 'é' 1:13", "literal '\\x7F' 1:18",
                   "literal 'a'suffix 1:25"}},
        TokenCase{"b'a' b'\\xff' b'\\''", {"literal b'a' 1:1", "literal b'\\xff' 1:6", "literal b'\\'' 1:14"}}));

// Literal text is kept as written, with its prefix, hashes, suffix and escapes. Newlines inside a
// literal still advance the line count: after `"one\` the second line has 4 blanks, `two"` and a
// blank, which puts `x` at 2:10.
INSTANTIATE_TEST_SUITE_P(
    Strings, LexTokens,
    ::testing::Values(
        TokenCase{R"("a\"b\\" "é\u{e9}\x41\0")", {R"(literal "a\"b\\" 1:1)", R"(literal "é\u{e9}\x41\0" 1:10)"}},
        TokenCase{"\"one\\\n    two\" x", {"literal \"one\\\n    two\" 1:1", "ident x 2:10"}},
        TokenCase{"\"multi\nline\" x", {"literal \"multi\nline\" 1:1", "ident x 2:7"}},
        TokenCase{R"("x"suffix "y"_z)", {R"(literal "x"suffix 1:1)", R"(literal "y"_z 1:11)"}},
        TokenCase{R"(r"a\b" r#"a"b"# r##"a"#b"## x)",
                  {R"(literal r"a\b" 1:1)", R"(literal r#"a"b"# 1:8)", R"(literal r##"a"#b"## 1:17)",
                   "ident x 1:29"}},
        // A raw string ends at the first quote with enough hashes; more are punctuation.
        TokenCase{R"(r#"a"##)", {R"(literal r#"a"# 1:1)", "punct # 1:7"}},
        TokenCase{R"(b"a\xff\"" br"\x" br#"""#)", {R"(literal b"a\xff\"" 1:1)", R"(literal br"\x" 1:12)", R"(literal br#"""# 1:19)"}},
        TokenCase{R"(c"hi\u{e9}\xff" cr"x" cr#"y"#)", {R"(literal c"hi\u{e9}\xff" 1:1)", R"(literal cr"x" 1:17)", R"(literal cr#"y"# 1:23)"}},
        // CR LF inside a literal is normalized to LF, as the compiler does.
        TokenCase{"\"a\r\nb\" r\"c\r\nd\"", {"literal \"a\nb\" 1:1", "literal r\"c\nd\" 2:4"}}));

// A dot joins the number unless another dot, `_` or a letter follows it: `1. ;` keeps it, `1..2`
// leaves both dots to the range, and `1._x` and `1.e3` give the integer 1, a dot and an
// identifier. The letter `e` starts an exponent in `1e5` but is a digit in `0x1e3`.
INSTANTIATE_TEST_SUITE_P(
    Numbers, LexTokens,
    ::testing::Values(
        TokenCase{"0 123 1_000u64 0x1f 0xFF_u8 0o777 0b1010_1010 0usize 0x1e3 0b________1",
                  {"literal 0 1:1", "literal 123 1:3", "literal 1_000u64 1:7", "literal 0x1f 1:16",
                   "literal 0xFF_u8 1:21", "literal 0o777 1:29", "literal 0b1010_1010 1:35", "literal 0usize 1:47",
                   "literal 0x1e3 1:54", "literal 0b________1 1:60"}},
        TokenCase{"1.0 1e5 1.5E-3 2.5f32 1e+9_f64 1e_5 0.1f64 12E+99_f64 5f32",
                  {"literal 1.0 1:1", "literal 1e5 1:5", "literal 1.5E-3 1:9", "literal 2.5f32 1:16",
                   "literal 1e+9_f64 1:23", "literal 1e_5 1:32", "literal 0.1f64 1:37", "literal 12E+99_f64 1:44",
                   "literal 5f32 1:55"}},
        TokenCase{"1. ;", {"literal 1. 1:1", "punct ; 1:4"}},
        TokenCase{"1..2", {"literal 1 1:1", "joint . 1:2", "punct . 1:3", "literal 2 1:4"}},
        TokenCase{"1.max(2)", {"literal 1 1:1", "punct . 1:2", "ident max 1:3", "open ( 1:6", "literal 2 1:7", "close ) 1:8"}},
        TokenCase{"1.0.x", {"literal 1.0 1:1", "punct . 1:4", "ident x 1:5"}},
        TokenCase{"1._x 1.e3", {"literal 1 1:1", "punct . 1:2", "ident _x 1:3", "literal 1 1:6", "punct . 1:7", "ident e3 1:8"}},
        // The compiler hands `0.1` after a field access dot over as one float.
        TokenCase{"x.0.1", {"ident x 1:1", "punct . 1:2", "literal 0.1 1:3"}},
        TokenCase{"0B1 0xABCDEFi8", {"literal 0B1 1:1", "literal 0xABCDEFi8 1:5"}}));

// In `..=` both dots have punctuation right behind them and are joint, while the `=` stands before
// a blank and is alone. The same goes for `$` before an identifier and for the last `/`, where the
// input ends.
INSTANTIATE_TEST_SUITE_P(
    Punctuation, LexTokens,
    ::testing::Values(
        TokenCase{"a::b->c", {"ident a 1:1", "joint : 1:2", "punct : 1:3", "ident b 1:4", "joint - 1:5", "punct > 1:6", "ident c 1:7"}},
        TokenCase{"..= <<= >>= && || => != $x @ ~ ? %",
                  {"joint . 1:1", "joint . 1:2", "punct = 1:3", "joint < 1:5", "joint < 1:6", "punct = 1:7",
                   "joint > 1:9", "joint > 1:10", "punct = 1:11", "joint & 1:13", "punct & 1:14", "joint | 1:16",
                   "punct | 1:17", "joint = 1:19", "punct > 1:20", "joint ! 1:22", "punct = 1:23", "punct $ 1:25",
                   "ident x 1:26", "punct @ 1:28", "punct ~ 1:30", "punct ? 1:32", "punct % 1:34"}},
        // Punctuation is joint only when punctuation follows at once:
        // not before a group, a comment, a lifetime or a literal.
        TokenCase{"#[a] +/**/+ -//c\n; &'a ,'b' =\"\"",
                  {"punct # 1:1", "open [ 1:2", "ident a 1:3", "close ] 1:4", "punct + 1:6", "punct + 1:11",
                   "punct - 1:13", "punct ; 2:1", "punct & 2:3", "joint ' 2:4", "ident a 2:5", "punct , 2:7",
                   "literal 'b' 2:8", "punct = 2:12", "literal \"\" 2:13"}},
        TokenCase{"a/b *=/", {"ident a 1:1", "punct / 1:2", "ident b 1:3", "joint * 1:5", "joint = 1:6", "punct / 1:7"}}));

// Blanks such as U+0085 and U+2028 separate tokens without starting a new line: in the third line
// `d` is at 1, its 2-byte separator at 2, `e` at 4. A byte order mark at the start takes up no
// column and does not hide a shebang after it. The C++ literal is split after `\x85` and `\x8e`
// because the next letter would otherwise be read as a further hex digit.
INSTANTIATE_TEST_SUITE_P(
    GroupsAndLayout, LexTokens,
    ::testing::Values(
        TokenCase{"f(a, [b]) {\n  c\n}",
                  {"ident f 1:1", "open ( 1:2", "ident a 1:3", "punct , 1:4", "open [ 1:6", "ident b 1:7", "close ] 1:8",
                   "close ) 1:9", "open { 1:11", "ident c 2:3", "close } 3:1"}},
        TokenCase{"()[]{}", {"open ( 1:1", "close ) 1:2", "open [ 1:3", "close ] 1:4", "open { 1:5", "close } 1:6"}},
        // Comments, nested block comments and every kind of whitespace separate tokens.
        TokenCase{"a /* x /* y */ z */ b // c\n\tc\x0b\x0c\r\nd\xc2\x85" "e\xe2\x80\x8e" "f\xe2\x80\xa8g",
                  {"ident a 1:1", "ident b 1:21", "ident c 2:2", "ident d 3:1", "ident e 3:4", "ident f 3:8",
                   "ident g 3:12"}},
        TokenCase{"#!/usr/bin/env run\nfn main", {"ident fn 2:1", "ident main 2:4"}},
        TokenCase{"#![allow(x)]", {"joint # 1:1", "punct ! 1:2", "open [ 1:3", "ident allow 1:4", "open ( 1:9", "ident x 1:10", "close ) 1:11", "close ] 1:12"}},
        // `#!` followed by `[` past blanks and comments is an inner attribute, not a shebang.
        TokenCase{"#! /* c */\n[x]", {"joint # 1:1", "punct ! 1:2", "open [ 2:1", "ident x 2:2", "close ] 2:3"}},
        TokenCase{"#!x\n[y]", {"open [ 2:1", "ident y 2:2", "close ] 2:3"}},
        TokenCase{"\xEF\xBB\xBF" "fn x", {"ident fn 1:1", "ident x 1:4"}},
        TokenCase{"\xEF\xBB\xBF" "#!shebang\nx", {"ident x 2:1"}},
        TokenCase{"", {}},
        TokenCase{"  // only a comment", {}}));

// The fields of a span here are id, line and column. The opening parenthesis is at byte offset 4,
// so its id is 5, and the closing one at offset 8 has id 9. Ids run on across lines while columns
// start over, and the span of a group equals that of its opening delimiter.
TEST(Lexer, SpanIdsAreOnePlusByteOffset) {
    Result<TokenStream> lexed = lex("ab\n ( c )");
    ASSERT_TRUE(lexed.ok());
    const TokenStream& s = lexed.value();
    EXPECT_EQ(s[0].span(), (Span{1, 1, 1}));
    const Group* g = s[1].group();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->span, (Span{5, 2, 2}));
    EXPECT_EQ(g->open, (Span{5, 2, 2}));
    EXPECT_EQ(g->close, (Span{9, 2, 6}));
    EXPECT_EQ(g->stream[0].span(), (Span{7, 2, 4}));
}

// Doc comments -------------------------------------------------------------

struct DocCase {
    // A row with an empty `equivalent` expects that the source yields no tokens at all, as for
    // plain comments.
    const char* source;
    const char* equivalent;  // the same tokens written out as attributes
    friend std::ostream& operator<<(std::ostream& os, const DocCase& c) { return os << c.source; }
};

class LexDocComments : public ::testing::TestWithParam<DocCase> {};

// Both sides go through the lexer, so the expected column can be written as ordinary attributes.
// The comparison ignores positions but not spacing: the expected text has to keep the `#` and `!`
// of an inner doc attribute apart.
TEST_P(LexDocComments, BecomeDocAttributes) {
    const DocCase& c = GetParam();
    Result<TokenStream> lexed = lex(c.source);
    ASSERT_TRUE(lexed.ok()) << c.source << ": " << lexed.error().message();
    Result<TokenStream> expected = lex(c.equivalent);
    ASSERT_TRUE(expected.ok()) << c.equivalent;
    EXPECT_TRUE(equal_ignoring_spans(lexed.value(), expected.value()))
        << c.source << "\n got: " << to_source(lexed.value()) << "\nwant: " << to_source(expected.value());
}

// The `#` (and `!`) of a doc attribute are alone, hence `# !` below.
INSTANTIATE_TEST_SUITE_P(
    Forms, LexDocComments,
    ::testing::Values(DocCase{"/// outer\nfn f", R"(#[doc = " outer"] fn f)"},
                      DocCase{"//! inner", R"(# ![doc = " inner"])"},
                      DocCase{"//!! bang", R"(# ![doc = "! bang"])"},
                      DocCase{"/** block */", R"(#[doc = " block "])"},
                      DocCase{"/*! inner block */", R"(# ![doc = " inner block "])"},
                      DocCase{"/** a /* nested */ b */", R"(#[doc = " a /* nested */ b "])"},
                      DocCase{"///", R"(#[doc = ""])"},
                      DocCase{"/*!*/", R"(# ![doc = ""])"},
                      DocCase{"/// \"quoted\" \\ back\tslash", R"(#[doc = " \"quoted\" \\ back\tslash"])"},
                      DocCase{"/// crlf\r\nx", R"(#[doc = " crlf"] x)"},
                      DocCase{"/**\r\n * two\r\n */", R"(#[doc = "\n * two\n "])"},
                      // Plain comments: four slashes, three or more stars, empty blocks.
                      DocCase{"//// plain\n/*** plain */ /***/ /**/ // x", ""},
                      DocCase{"a///b\nc", R"(a #[doc = "b"] c)"}));

// The comment starts at byte offset 4, hence id 5 at 2:3. It becomes `#`, `!` and a bracket group,
// which with `x` makes four trees, and all generated tokens point to the start of the comment.
TEST(Lexer, DocCommentTokensCarryTheCommentSpan) {
    Result<TokenStream> lexed = lex("x\n  //! d");
    ASSERT_TRUE(lexed.ok());
    const TokenStream& s = lexed.value();
    ASSERT_EQ(s.size(), 4u);
    Span comment{5, 2, 3};
    EXPECT_EQ(s[1].span(), comment);
    EXPECT_EQ(s[2].span(), comment);
    const Group* g = s[3].group();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->open, comment);
    EXPECT_EQ(g->close, comment);
    for (const TokenTree& t : g->stream) EXPECT_EQ(t.span(), comment);
    // The group holds `doc`, `=` and the literal, so index 2 is the text. It is stored as source,
    // with its quotes and the blank after `//!`.
    ASSERT_NE(g->stream[2].literal(), nullptr);
    EXPECT_EQ(g->stream[2].literal()->text, "\" d\"");
}

// Errors -------------------------------------------------------------------

struct ErrorCase {
    // A std::string and not a C string, because some rows contain a NUL byte; those pass an
    // explicit length, which would otherwise end at that byte.
    std::string source;
    const char* position;  // line:column
    const char* message;   // a part of the message
    friend std::ostream& operator<<(std::ostream& os, const ErrorCase& c) { return os << c.source; }
};

class LexErrors : public ::testing::TestWithParam<ErrorCase> {};

// The position has to match exactly, but the message only has to contain the given part, so
// wording around it can change without touching the table.
TEST_P(LexErrors, ReportPosition) {
    const ErrorCase& c = GetParam();
    Result<TokenStream> lexed = lex(c.source);
    ASSERT_FALSE(lexed.ok()) << c.source;
    const SyntaxError& e = lexed.error();
    EXPECT_EQ(std::to_string(e.span().line) + ":" + std::to_string(e.span().column), c.position) << c.source;
    EXPECT_NE(e.message().find(c.message), std::string::npos) << c.source << ": " << e.message();
}


INSTANTIATE_TEST_SUITE_P(
    Unterminated, LexErrors,
    ::testing::Values(ErrorCase{"x \"abc", "1:3", "unterminated double quote string"},
                      ErrorCase{"b\"abc\\\"", "1:1", "unterminated double quote byte string"},
                      ErrorCase{"c\"", "1:1", "unterminated C string"},
                      ErrorCase{"x /* a /* b */", "1:3", "unterminated block comment"},
                      ErrorCase{"r#\"abc\"", "1:1", "unterminated raw string"},
                      ErrorCase{"\n r##\"a\"#", "2:2", "unterminated raw string"},
                      ErrorCase{"'\\'", "1:1", "unterminated character literal"},
                      ErrorCase{"x = ';", "1:5", "unterminated character literal"},
                      ErrorCase{"b'a", "1:1", "unterminated byte constant"},
                      ErrorCase{"fn f() {\n  let s = \"oops;\n}", "2:11", "unterminated double quote string"}));

// A problem with one character is reported at that character, as in `'''` at 1:2, and a wrong
// number of characters at the start of the literal. The closing quote decides between the two
// readings: `'static'` is a character literal that is too long, whereas `'static` is a lifetime.
INSTANTIATE_TEST_SUITE_P(
    CharLiterals, LexErrors,
    ::testing::Values(ErrorCase{"'''", "1:2", "must be escaped: `'`"},
                      ErrorCase{"''", "1:1", "empty character literal"},
                      ErrorCase{"'ab'", "1:1", "only contain one codepoint"},
                      ErrorCase{"'static'", "1:1", "only contain one codepoint"},
                      ErrorCase{"'  '", "1:1", "only contain one codepoint"},
                      ErrorCase{"'\t'", "1:2", "must be escaped"},
                      ErrorCase{"b'é'", "1:3", "non-ASCII character in byte literal"},
                      ErrorCase{"b'ab'", "1:1", "only contain one byte"},
                      ErrorCase{"'1a", "1:1", "lifetimes cannot start with a number"},
                      ErrorCase{"'a#", "1:1", "prefix `'a` is unknown"},
                      ErrorCase{"'r#self", "1:1", "`self` cannot be a raw lifetime"}));

INSTANTIATE_TEST_SUITE_P(
    Escapes, LexErrors,
    ::testing::Values(ErrorCase{"'\\q'", "1:2", "unknown character escape: `q`"},
                      ErrorCase{"\"ab\\é\"", "1:4", "unknown character escape: `é`"},
                      ErrorCase{"\"a\\\rb\"", "1:3", "unknown character escape: `\\u{d}`"},
                      ErrorCase{"\"\\x80\"", "1:2", "out of range hex escape"},
                      ErrorCase{"\"\\x4\"", "1:2", "numeric character escape is too short"},
                      ErrorCase{"\"\\xg0\"", "1:4", "invalid character in numeric character escape"},
                      ErrorCase{"\"\\u41\"", "1:2", "incorrect unicode escape sequence"},
                      ErrorCase{"\"\\u{}\"", "1:2", "empty unicode escape"},
                      ErrorCase{"\"\\u{_1}\"", "1:5", "invalid start of unicode escape"},
                      ErrorCase{"\"\\u{12z}\"", "1:7", "invalid character in unicode escape"},
                      ErrorCase{"\"\\u{41\"", "1:2", "unterminated unicode escape"},
                      ErrorCase{"\"\\u{1234567}\"", "1:2", "overlong unicode escape"},
                      ErrorCase{"\"\\u{110000}\"", "1:2", "must be at most 10FFFF"},
                      ErrorCase{"\"\\u{D800}\"", "1:2", "surrogate"},
                      ErrorCase{"b\"\\u{41}\"", "1:3", "unicode escape in byte string"},
                      ErrorCase{"b\"é\"", "1:3", "non-ASCII character in byte string"},
                      ErrorCase{"c\"a\\0\"", "1:4", "null characters in C string"},
                      ErrorCase{"c\"\\x00\"", "1:3", "null characters in C string"},
                      ErrorCase{"c\"\\u{0}\"", "1:3", "null characters in C string"},
                      ErrorCase{std::string("c\"a\0\"", 5), "1:4", "null characters in C string"},
                      ErrorCase{"\"a\rb\"", "1:3", "bare CR"},
                      ErrorCase{"r\"a\rb\"", "1:4", "bare CR"},
                      ErrorCase{"br\"é\"", "1:4", "non-ASCII character in raw byte string"},
                      ErrorCase{std::string("cr\"\0\"", 5), "1:4", "null characters in C string"},
                      ErrorCase{"\"x\"_", "1:4", "underscore literal suffix"}));

// A digit too large for the base is reported at the digit, so `0b102` gives column 5. Missing
// digits and floats in another base are reported at the start of the number. `0b101e5` fails as a
// float because `e` is no binary digit, while `0x1e3` is accepted as an integer.
INSTANTIATE_TEST_SUITE_P(
    Numbers, LexErrors,
    ::testing::Values(ErrorCase{"0b102", "1:5", "invalid digit for a base 2 literal"},
                      ErrorCase{"0o78", "1:4", "invalid digit for a base 8 literal"},
                      ErrorCase{"0x", "1:1", "no valid digits found for number"},
                      ErrorCase{"0b_", "1:1", "no valid digits found for number"},
                      ErrorCase{"0o", "1:1", "no valid digits found for number"},
                      ErrorCase{"1e", "1:1", "expected at least one digit in exponent"},
                      ErrorCase{"2em", "1:1", "expected at least one digit in exponent"},
                      ErrorCase{"1.0e+", "1:1", "expected at least one digit in exponent"},
                      ErrorCase{"0x80.0", "1:1", "hexadecimal float literal is not supported"},
                      ErrorCase{"0b101e5", "1:1", "binary float literal is not supported"},
                      ErrorCase{"0o7.", "1:1", "octal float literal is not supported"}));

// An identifier directly followed by a quote or `#` counts as a literal prefix, so unknown ones
// are errors, and so is a known letter before the wrong quote, as in `c'a'`. After `r#` or `br##`
// the error points at the character found in place of the quote. The last row has 256 hashes, one
// more than Rust allows.
INSTANTIATE_TEST_SUITE_P(
    PrefixesAndRawForms, LexErrors,
    ::testing::Values(ErrorCase{"foo\"x\"", "1:1", "prefix `foo` is unknown"},
                      ErrorCase{"a foo#bar", "1:3", "prefix `foo` is unknown"},
                      ErrorCase{"x'a'", "1:1", "prefix `x` is unknown"},
                      ErrorCase{"c'a'", "1:1", "prefix `c` is unknown"},
                      ErrorCase{"rb\"a\"", "1:1", "prefix `rb` is unknown"},
                      ErrorCase{"r#crate", "1:1", "`crate` cannot be a raw identifier"},
                      ErrorCase{"r#_", "1:1", "`_` cannot be a raw identifier"},
                      ErrorCase{"r#1", "1:3", "only `#` is allowed in raw string delimitation"},
                      ErrorCase{"br##x", "1:5", "only `#` is allowed in raw string delimitation"},
                      ErrorCase{"r" + std::string(256, '#') + "\"\"" + std::string(256, '#'), "1:1", "too many `#`"}));

// Characters that do not print well are named by code point in the message. U+FEFF is skipped only
// at the start of the input, so after `x` it is an error at column 2. The literal with `\x8d` is
// split since the `b` after it would count as a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Characters, LexErrors,
    ::testing::Values(ErrorCase{"a \\ b", "1:3", "unknown start of token: \\"},
                      ErrorCase{"`x`", "1:1", "unknown start of token: `"},
                      ErrorCase{"a\x01", "1:2", "unknown start of token: \\u{1}"},
                      ErrorCase{"a\x7f", "1:2", "unknown start of token: \\u{7f}"},
                      ErrorCase{std::string("a\0", 2), "1:2", "unknown start of token: \\u{0}"},
                      ErrorCase{"x \xF0\x9F\x98\x80", "1:3", "unknown start of token: \\u{1f600}"},
                      ErrorCase{"x\xEF\xBB\xBF", "1:2", "unknown start of token: \\u{feff}"},
                      ErrorCase{"a\xe2\x80\x8d" "b", "1:2", "unknown start of token: \\u{200d}"},
                      ErrorCase{"/// a\rb", "1:6", "bare CR not allowed in doc comment"},
                      ErrorCase{"/** a\rb */", "1:6", "bare CR not allowed in doc comment"}));

// These cover a byte that never occurs in UTF-8, an overlong form of NUL, an encoded surrogate, a
// sequence cut short, a value above U+10FFFF and a lone continuation byte. Strings and comments
// are no exception, as the second and third rows show, and the position is the first byte of the
// bad sequence.
INSTANTIATE_TEST_SUITE_P(
    InvalidUtf8, LexErrors,
    ::testing::Values(ErrorCase{"ab\xff", "1:3", "invalid UTF-8"},
                      ErrorCase{"a\n\"\xc0\x80\"", "2:2", "invalid UTF-8"},
                      ErrorCase{"// \xed\xa0\x80", "1:4", "invalid UTF-8"},
                      ErrorCase{"x \xe2\x82", "1:3", "invalid UTF-8"},
                      ErrorCase{"\xf4\x90\x80\x80", "1:1", "invalid UTF-8"},
                      ErrorCase{"\x80", "1:1", "invalid UTF-8"}));

// A wrong closing delimiter is reported where it stands, an unclosed one where it was opened. In
// the fourth row the inner braces match, so the error goes back to the `{` at 1:8.
INSTANTIATE_TEST_SUITE_P(
    Delimiters, LexErrors,
    ::testing::Values(ErrorCase{"a )", "1:3", "unexpected closing delimiter: `)`"},
                      ErrorCase{"(]", "1:2", "mismatched closing delimiter: `]`"},
                      ErrorCase{"{ ( }", "1:5", "mismatched closing delimiter: `}`"},
                      ErrorCase{"fn f() {\n  if x { }\n", "1:8", "unclosed delimiter: `{`"},
                      ErrorCase{"[(a)", "1:1", "unclosed delimiter: `[`"}));

// At this depth, code that uses a stack frame per nested group may run out of stack. The test
// sends the stream through lexing, printing, comparing and destruction, so all of these have to
// cope with such nesting.
TEST(Lexer, NestsGroupsOneHundredThousandDeep) {
    constexpr size_t depth = 100000;
    std::string deep = std::string(depth, '(') + "x" + std::string(depth, ')');
    Result<TokenStream> lexed = lex(deep);
    ASSERT_TRUE(lexed.ok());
    const TokenStream* level = &lexed.value();
    size_t seen = 0;
    // Walks down with a loop and stops at the first level that is not exactly one group, which
    // should be the one holding `x`.
    while (level->size() == 1 && (*level)[0].group()) {
        level = &(*level)[0].group()->stream;
        ++seen;
    }
    EXPECT_EQ(seen, depth);
    ASSERT_EQ(level->size(), 1u);
    // `x` comes after `depth` opening parentheses, so its byte offset is `depth`, and both its id
    // and its column are one more.
    EXPECT_EQ((*level)[0].span(), (Span{depth + 1, 1, depth + 1}));

    std::string printed = to_source(lexed.value());
    EXPECT_EQ(printed, deep);
    Result<TokenStream> again = lex(printed);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(equal_ignoring_spans(lexed.value(), again.value()));

    Result<TokenStream> unclosed = lex(std::string(depth, '['));
    ASSERT_FALSE(unclosed.ok());
    // All the brackets are open at the end of input, and the error names the last one, that is,
    // the innermost.
    EXPECT_EQ(unclosed.error().span().column, depth);
    Result<TokenStream> mismatched = lex(std::string(depth, '{') + ")");
    ASSERT_FALSE(mismatched.ok());
    // The `)` follows `depth` braces and is reported itself, not the brace it fails to match.
    EXPECT_EQ(mismatched.error().span().column, depth + 1);
}

// Printer round trip ---------------------------------------------------------

// Rust text with the constructs a lexer and printer can get wrong.
constexpr const char* kSnippet = R"rust(#![allow(dead_code)]
//! Crate docs.

use std::collections::{BTreeMap, HashMap as Map};
use std::fmt::{self, Display};

/// A parsed value with a lifetime.
#[derive(Debug, Clone, PartialEq)]
pub enum Value<'a> {
    Str(&'a str),
    Int(i64),
    Float(f64),
    List(Vec<Value<'a>>),
}

/** Block docs with a /* nested */ comment. */
impl<'a> Display for Value<'a> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match *self {
            Value::Str(s) => write!(f, "\"{}\"\n", s.escape_default()),
            Value::Int(i) if i < -0x7f || i >= 0b1000_0000 => write!(f, "{:#x}", i),
            Value::Int(i) => write!(f, "{}", i),
            Value::Float(x) => write!(f, "{:.3e}", x),
            Value::List(ref items) => {
                let inner: Vec<String> = items.iter().map(|v| v.to_string()).collect();
                write!(f, "[{}]", inner.join(", "))
            }
        }
    }
}

pub async fn fetch<T: AsRef<[u8]> + ?Sized, const N: usize>(input: &T, buf: &mut [u8; N]) -> Result<usize, Box<dyn std::error::Error + Send + Sync + 'static>>
where
    T: Sync,
{
    let bytes = input.as_ref();
    let pair = (1u8, 2.5f32, 'x', b'\n', "tab\tstop", r#"raw "quoted" text"#, br"\bytes", c"cstr");
    let nested = ((1, 2), (3, (4, 5)));
    let sum = nested.0.1 + nested.1.1.0 + pair.0 as i32;
    let range = 1..=10;
    let half_open = ..5;
    let float = 1. + 1e-3 + 2.5E+10_f64 + 1.0.max(2.0);
    let shifted = sum << 2 >> 1 ^ !0 & 0xFF | 0o17;
    let closure = |a: u32, b: u32| -> u32 { a.wrapping_mul(b) % 7 };
    'outer: for i in 0..bytes.len().min(N) {
        if bytes[i] == b'\\' { continue 'outer; }
        buf[i] = bytes[i] / 2 * 2; // halve and double
        /* a block comment */
        buf[i] /= 1;
    }
    let map: BTreeMap<&str, Map<u8, Vec<()>>> = BTreeMap::new();
    let _ = (map, range, half_open, float, shifted, closure(2, 3), r#match::r#fn);
    macro_rules! m { ($($t:tt)*) => { $($t)* }; }
    m!(let _y = &&sum; let _z = *&-1;);
    Ok::<_, Box<dyn std::error::Error + Send + Sync>>(bytes.len())
}
)rust";

// Returns void because ASSERT needs that. A failed ASSERT leaves only this function, so the
// calling test goes on. `context` says in the failure text which input was printed.
void expect_round_trip(const TokenStream& tokens, const std::string& context) {
    std::string printed = to_source(tokens);
    Result<TokenStream> again = lex(printed);
    ASSERT_TRUE(again.ok()) << context << "\nprinted: " << printed << "\nerror: " << again.error().message();
    EXPECT_TRUE(equal_ignoring_spans(tokens, again.value())) << context << "\nprinted: " << printed;
}

// The position is part of the failure message because the snippet is long; it counts from the
// first character of the raw string.
TEST(Printer, RoundTripsRealisticCode) {
    Result<TokenStream> lexed = lex(kSnippet);
    ASSERT_TRUE(lexed.ok()) << lexed.error().message() << " at " << lexed.error().span().line << ":"
                            << lexed.error().span().column;
    expect_round_trip(lexed.value(), "snippet");
}

// `printed` is the exact text expected, blanks included, and not just an equivalent one.
struct PrintCase {
    const char* source;
    const char* printed;
    friend std::ostream& operator<<(std::ostream& os, const PrintCase& c) { return os << c.source; }
};

class PrintSource : public ::testing::TestWithParam<PrintCase> {};

// Readable output, and blanks where the tokens would otherwise merge.
TEST_P(PrintSource, PrintsReadableTextThatLexesBack) {
    // The two checks complement each other: the exact text fixes the layout, and the round trip
    // shows that no blank that separates tokens is missing and that spacing survives.
    const PrintCase& c = GetParam();
    Result<TokenStream> lexed = lex(c.source);
    ASSERT_TRUE(lexed.ok()) << c.source;
    EXPECT_EQ(to_source(lexed.value()), c.printed);
    expect_round_trip(lexed.value(), c.source);
}

// Many of the blanks carry meaning. `r # z` without them would be a raw identifier, `b 'c'` a byte
// literal and `/ /` a comment, and `+ +` would turn the first sign joint. Between groups none is
// needed, so `{} ( ) [ ]` closes up. `# !` stays apart for a doc attribute, while the `#!` of a
// written attribute is joint.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintSource,
    ::testing::Values(PrintCase{"fn f(x: &'a u8) -> u8 { x.0 }", "fn f(x: & 'a u8) -> u8 { x.0 }"},
                      PrintCase{"a::b::<T>()", "a::b::< T > ()"},
                      PrintCase{"x.0.1 1 .max() 1. .. 2", "x.0.1 1 .max() 1. .. 2"},
                      PrintCase{"+ + += / / /= / *", "+ + += / / /= / *"},
                      PrintCase{"r#x #y r #z b 'c' b\"d\"", "r#x # y r # z b 'c' b\"d\""},
                      PrintCase{"vec![1, 2]; println!(\"{}\", x?);", "vec![1, 2]; println!(\"{}\", x?);"},
                      PrintCase{"/// doc\n//! inner", "#[doc = \" doc\"] # ![doc = \" inner\"]"},
                      PrintCase{"#![a] #[b]", "#![a] #[b]"},
                      PrintCase{"{} ( ) [ ]", "{}()[]"},
                      PrintCase{"1u8 2 x y 'a' \"s\"suf", "1u8 2 x y 'a' \"s\"suf"}));

// Builds a token with a default span, which is enough here because the test using it looks at
// printed text only. The spacing is given by hand and need not agree with the token that follows.
TokenTree punct(char c, Spacing s) { return Punct{c, s, Span{}}; }
TokenTree ident(const char* text) { return Ident{text, Span{}}; }

// Streams that no source text yields, but that generators may build.
TEST(Printer, KeepsMadeUpStreamsLexable) {
    struct Case {
        std::vector<TokenTree> tokens;
        const char* printed;
    };
    // Copied into a group with no delimiters below, to show that its `=` and `b` are printed as if
    // they stood directly after `a`.
    std::vector<TokenTree> invisible_inner{punct('=', Spacing::Alone), ident("b")};
    // The blank in front of `#! x` is what prevents the shebang reading, which applies only at the
    // very start of the input.
    const Case cases[] = {
        // A joint `/` before `/` or `*` would start a comment.
        {{punct('/', Spacing::Joint), punct('/', Spacing::Joint), punct('*', Spacing::Alone)}, "/ / *"},
        // Leading `#!` not followed by `[` would be read as a shebang line.
        {{punct('#', Spacing::Joint), punct('!', Spacing::Alone), ident("x")}, " #! x"},
        // An invisible group prints its contents only.
        {{ident("a"), Group{Delimiter::None, TokenStream(invisible_inner), {}, {}, {}}}, "a = b"},
        {{punct('\'', Spacing::Joint), ident("a"), punct(':', Spacing::Alone)}, "'a:"},
    };
    for (const Case& c : cases) {
        std::string printed = to_source(TokenStream(c.tokens));
        EXPECT_EQ(printed, c.printed);
        // Asks only that the text lexes, not that the same tokens come back. Some of these streams
        // cannot return unchanged: the joint slashes are printed apart and come back alone, and
        // the group without delimiters leaves no trace in the text.
        EXPECT_TRUE(lex(printed).ok()) << printed;
    }
}

// Uses the form of `to_source` that takes a single tree. Index 0 is `f`, so index 1 is the
// argument group, which is printed with its parentheses.
TEST(Printer, PrintsOneTree) {
    Result<TokenStream> lexed = lex("f(a, b)");
    ASSERT_TRUE(lexed.ok());
    EXPECT_EQ(to_source(lexed.value()[1]), "(a, b)");
}

}  // namespace
}  // namespace qv
