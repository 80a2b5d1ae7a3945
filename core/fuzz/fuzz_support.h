// Shared checks of the fuzz targets: a failed property prints what failed
// and aborts, which libFuzzer reports as a crash with the input saved.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "syntax/lexer.h"
#include "syntax/parse_stream.h"
#include "syntax/printer.h"
#include "syntax/tree.h"

namespace qv::fuzz {

[[noreturn]] inline void fail(const char* property, const std::string& detail) {
    std::fprintf(stderr, "property failed: %s\n%s\n", property, detail.c_str());
    std::abort();
}

// Printed tokens lex back to the same tokens.
inline void check_prints_back(const TokenStream& tokens) {
    std::string text = to_source(tokens);
    Result<TokenStream> again = lex(text);
    if (!again.ok()) fail("printed tokens lex again", text + "\n" + again.error().message());
    if (!equal_ignoring_spans(tokens, again.value())) fail("printed tokens lex to the same tokens", text);
}

// A whole-input parse with `parser`; when it succeeds, the node prints back
// the tokens it was parsed from.
template <class T, class F>
bool parses_and_prints_back(const TokenStream& tokens, F parser, const char* what) {
    Result<T> node = parse_whole<T>(tokens, parser);
    if (!node.ok()) return false;
    TokenStream printed = to_tokens(node.value());
    if (!equal_ignoring_spans(printed, tokens)) {
        fail(what, "read:    " + to_source(tokens) + "\nprinted: " + to_source(printed));
    }
    return true;
}

inline bool parses_as_function_item(const TokenStream& tokens) {
    return parses_and_prints_back<ParsedFunctionItem>(
        tokens, [](ParseStream& s) { return parse_function_item(s); }, "a function item prints back its tokens");
}

}  // namespace qv::fuzz
