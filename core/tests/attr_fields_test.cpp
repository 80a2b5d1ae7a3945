/*
 * Checks how the text of a `fields(...)` argument becomes a CustomFieldList and how that list
 * turns back into tokens. The text is lexed and parsed into an ArgumentRecord, the list is taken
 * out of it, and its printed tokens are compared with expected Rust text. Further tests pin the
 * span of each printed token, the message and column of bad lists, and the independence of a
 * cloned list from its source.
 */
#include <gtest/gtest.h>

#include <string>

#include "attr/fields.h"
#include "attr_test_support.h"
#include "syntax/tree.h"

namespace qv {
namespace {

using test::fails_with;
using test::lex_ok;
using test::parse_args;
using test::spans_of;
using test::tokens_are;

// The list of `fields(...)` as the argument parser reads it.
CustomFieldList parse_fields(std::string_view args) {
    Result<ArgumentRecord> record = parse_args(args);
    // Both failures are recorded without stopping the caller, which gets an empty list. The record
    // matters for `fields()`: its expected text is empty too, so the comparison alone would pass.
    if (!record.ok()) {
        ADD_FAILURE() << args << ": " << record.error().message();
        return CustomFieldList();
    }
    if (!record.value().custom_fields) {
        ADD_FAILURE() << args << ": no fields";
        return CustomFieldList();
    }
    return std::move(*record.value().custom_fields);
}

TokenStream printed(const CustomFieldList& list) {
    TokenStream out;
    emit_custom_field_list(list, out);
    return out;
}

TEST(CustomFields, EntriesParseAndPrint) {
    struct Case {
        const char* written;
        bool braced_key;
        bool has_value;
        FieldSigil sigil;
        const char* printed;
    };
    // A bare name prints with an explicit `Empty` value, but a bare name with a sigil prints as it
    // stands. Once there is a value the sigil goes with it: `?a = x` prints as `a = ?x`, and in
    // `?a = %x` the value's own `%` wins over the `?`.
    const Case cases[] = {
        {"result", false, false, FieldSigil::NoMark, "result = ::quorvel::field::Empty"},
        {"request.method = req.method()", false, true, FieldSigil::NoMark, "request.method = req.method()"},
        {"self.name = %self.name", false, true, FieldSigil::DisplayMark, "self.name = %self.name"},
        {"?a", false, false, FieldSigil::DebugMark, "?a"},
        {"%a.b", false, false, FieldSigil::DisplayMark, "%a.b"},
        {"?a = x", false, true, FieldSigil::DebugMark, "a = ?x"},
        {"%a = x", false, true, FieldSigil::DisplayMark, "a = %x"},
        {"?a = %x", false, true, FieldSigil::DisplayMark, "a = %x"},
        {"{K}", true, false, FieldSigil::NoMark, "{K} = ::quorvel::field::Empty"},
        {"{K} = ?x", true, true, FieldSigil::DebugMark, "{K} = ?x"},
        {"type = 1", false, true, FieldSigil::NoMark, "type = 1"},
        {"r#type.r#fn", false, false, FieldSigil::NoMark, "r#type.r#fn = ::quorvel::field::Empty"},
    };
    for (const Case& c : cases) {
        CustomFieldList list = parse_fields(std::string("fields(") + c.written + ")");
        ASSERT_EQ(list.items.size(), 1u) << c.written;
        EXPECT_TRUE(list.separators.empty());
        const CustomField& field = list.items[0];
        EXPECT_EQ(std::holds_alternative<BracedExpression>(field.field_key), c.braced_key) << c.written;
        EXPECT_EQ(field.value_expr.has_value(), c.has_value) << c.written;
        EXPECT_EQ(field.field_sigil, c.sigil) << c.written;
        EXPECT_TRUE(tokens_are(printed(list), c.printed)) << c.written;
    }
}

TEST(CustomFields, ListsKeepTheirCommas) {
    // A trailing comma survives printing, and the repeated key in `a = 1, a = 2,` is neither
    // merged nor refused.
    const std::pair<const char*, const char*> cases[] = {
        {"fields()", ""},
        {"fields(a,)", "a = ::quorvel::field::Empty,"},
        {"fields(a, b = 1)", "a = ::quorvel::field::Empty, b = 1"},
        {"fields(type = 1, self.name = %self.name)", "type = 1, self.name = %self.name"},
        {"fields(a = 1, a = 2,)", "a = 1, a = 2,"},
    };
    for (const auto& [args, text] : cases) EXPECT_TRUE(tokens_are(printed(parse_fields(args)), text)) << args;
}

TEST(CustomFields, WrittenTokensKeepTheirSpansAndAddedOnesStandAtTheCallSite) {
    // Lexed here and kept, because span ids differ between lexes: the expected spans must come
    // from the very tokens that were parsed.
    TokenStream input = lex_ok("fields(a.b, {K} = ?x)");
    Result<ArgumentRecord> record = parse_whole<ArgumentRecord>(input, parse_argument_record);
    ASSERT_TRUE(record.ok());
    TokenStream out = printed(*record.value().custom_fields);
    ASSERT_TRUE(tokens_are(out, "a.b = ::quorvel::field::Empty, {K} = ?x"));
    const TokenStream& inside = input[1].group()->stream;  // a . b , {K} = ? x
    const Span call_site = Span::call_site();
    // The written `=` and `?`, positions 5 and 6 of `inside`, do not appear below: they are
    // printed at the call site, as are the braces of the key. Each `::` counts as two tokens, so
    // `= ::quorvel` takes four entries.
    const std::vector<Span> expected = {
        inside[0].span(), inside[1].span(), inside[2].span(),                     // a . b
        call_site, call_site, call_site, call_site,                               // = ::quorvel
        call_site, call_site, call_site, call_site, call_site, call_site,         // ::field::Empty
        inside[3].span(),                                                         // ,
        call_site, inside[4].group()->stream[0].span(), call_site,                // { K }
        call_site, call_site, inside[7].span(),                                   // = ? x
    };
    EXPECT_EQ(spans_of(out), expected);
}

TEST(CustomFields, Errors) {
    struct Case {
        const char* args;
        std::string message;
        uint32_t column;
    };
    // Columns count from 1. Input that ends inside the parentheses is reported at the closing one,
    // so `fields(a.)` gives 10, while a bare `fields` has no such token and falls back to the call
    // site, 0.
    const Case cases[] = {
        {"fields", "unexpected end of input, expected parentheses", 0},
        {"fields[a]", "expected parentheses", 7},
        {"fields = 1", "expected parentheses", 8},
        {"fields(,)", "expected ident", 8},
        {"fields(a,,b)", "expected ident", 10},
        {"fields(a b)", "expected `,`", 10},
        {"fields(a.)", "unexpected end of input, expected ident", 10},
        {"fields(a.1)", "expected ident", 10},
        {"fields(%?a)", "expected ident", 9},
        {"fields(?)", "unexpected end of input, expected ident", 9},
        {"fields(\"a\")", "expected ident", 8},
        // Left inside the braces of a key: the whole-input parse reports it.
        {"fields({a b})", "unexpected token, expected `}`", 11},
    };
    for (const Case& c : cases) EXPECT_TRUE(fails_with(parse_args(c.args), c.message, c.column)) << c.args;
    // For these only the failure is pinned, not its wording or column.
    for (const char* args : {"fields(a = )", "fields({})", "fields(a = ,)", "fields(?a = %)"}) {
        EXPECT_FALSE(parse_args(args).ok()) << args;
    }
}

// Overwrites the identifiers it reaches, so a node shared between copy and source would show up in
// the printed source.
struct RenameIdents : VisitorMut {
    void visit_ident(Ident& ident) override { ident.text = "renamed"; }
};

TEST(CustomFields, CopyIsDeep) {
    CustomFieldList source = parse_fields("fields(?a = x, {K}, b.c,)");
    CustomFieldList copy = clone_custom_field_list(source);
    EXPECT_EQ(spans_of(printed(copy)), spans_of(printed(source)));
    EXPECT_TRUE(tokens_are(printed(copy), "a = ?x, {K} = ::quorvel::field::Empty, b.c = ::quorvel::field::Empty,"));

    RenameIdents rename;
    // Only the value `x` and the braced key `K` go through the visitor, so the names `a` and `b.c`
    // must stay. Both accesses depend on the order of entries in the text parsed above.
    rename.visit_expression(*copy.items[0].value_expr);
    rename.visit_expression(std::get<BracedExpression>(copy.items[1].field_key).expr);
    EXPECT_TRUE(tokens_are(printed(copy),
                           "a = ?renamed, {renamed} = ::quorvel::field::Empty, b.c = ::quorvel::field::Empty,"));
    EXPECT_TRUE(tokens_are(printed(source), "a = ?x, {K} = ::quorvel::field::Empty, b.c = ::quorvel::field::Empty,"));
}

}  // namespace
}  // namespace qv
