// The mutable visitor over a whole function: the default walks' order, hooks
// that change nodes, macro bodies left alone, and hooks that stop the descent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/printer.h"
#include "syntax/tree.h"

namespace qv {
namespace {

ParsedFunctionItem parse_fn(std::string_view text) {
    Result<TokenStream> tokens = lex(text);
    EXPECT_TRUE(tokens.ok());
    Result<ParsedFunctionItem> r =
        parse_whole<ParsedFunctionItem>(tokens.value(), [](ParseStream& s) { return parse_function_item(s); });
    EXPECT_TRUE(r.ok()) << text << ": " << r.error().message();
    return r.ok() ? r.value() : ParsedFunctionItem{};
}

TokenStream lex_ok(std::string_view text) {
    Result<TokenStream> r = lex(text);
    EXPECT_TRUE(r.ok());
    return r.value();
}

// Records every identifier in visiting order and renames `a` to `renamed`;
// replaces the type `T` by `u64`.
class Renamer : public VisitorMut {
public:
    std::vector<std::string> order;
    void visit_ident(Ident& id) override {
        order.push_back(id.text);
        if (id.text == "a") id.text = "renamed";
    }
    void visit_type(ParsedType& t) override {
        if (auto* p = std::get_if<ParsedTypePath>(&t.kind);
            p && !p->qself && p->path.segments.size() == 1 && p->path.segments.items[0].ident.text == "T") {
            Result<ParsedType> replacement =
                parse_whole<ParsedType>(lex_ok("u64"), [](ParseStream& s) { return parse_type(s); });
            t = replacement.value();
            return;
        }
        walk_type(*this, t);
    }
};

TEST(Visitor, DefaultWalkOrderRenamesAndReplaces) {
    ParsedFunctionItem f = parse_fn(
        "fn f<G: Tr>(a: T, (b, c): (T, G)) -> Vec<T> where G: Copy {\n"
        "    let d: T = a + b;\n"
        "    fn inner(a: u8) {}\n"
        "    m!(a, T);\n"
        "    match a { S { a, .. } => a.len(), _ => g::<T>(a) }\n"
        "}");
    Renamer v;
    walk_function_item(v, f);
    const std::vector<std::string> expected = {
        "f", "G", "Tr", "a", "b", "c", "G", "Vec", "G", "Copy",  // signature
        "d", "a", "b",                                         // let
        "inner", "a", "u8",                                    // nested fn
        "m",                                                   // macro path, not its body
        "a", "S", "a", "a", "len", "g", "a",                   // match
    };
    EXPECT_EQ(v.order, expected);
    TokenStream expected_tokens = lex_ok(
        "fn f<G: Tr>(renamed: u64, (b, c): (u64, G)) -> Vec<u64> where G: Copy {\n"
        "    let d: u64 = renamed + b;\n"
        "    fn inner(renamed: u8) {}\n"
        "    m!(a, T);\n"
        "    match renamed { S { renamed, .. } => renamed.len(), _ => g::<u64>(renamed) }\n"
        "}");
    EXPECT_TRUE(equal_ignoring_spans(to_tokens(f), expected_tokens)) << to_source(to_tokens(f));
}

// A hook that does not call the walk keeps the visitor out of its node.
class StopAtClosures : public VisitorMut {
public:
    std::vector<std::string> order;
    void visit_ident(Ident& id) override { order.push_back(id.text); }
    void visit_expression(ParsedExpression& e) override {
        if (std::holds_alternative<ExprClosure>(e.kind)) return;
        walk_expression(*this, e);
    }
    void visit_item(ParsedItem&) override {}
};

TEST(Visitor, HookWithoutWalkStopsDescent) {
    ParsedFunctionItem f = parse_fn("fn f() { x(|y| y + 1); struct Hidden; z }");
    StopAtClosures v;
    walk_function_item(v, f);
    EXPECT_EQ(v.order, (std::vector<std::string>{"f", "x", "z"}));
}

}  // namespace
}  // namespace qv
