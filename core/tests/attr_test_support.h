// Helpers for the argument-language tests: arguments written as Rust text,
// lexed and parsed as the macro entry parses them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "attr/argument_record.h"
#include "syntax/lexer.h"
#include "syntax/parse_stream.h"
#include "syntax/printer.h"
#include "syntax/token.h"

namespace qv::test {

inline TokenStream lex_ok(std::string_view text) {
    Result<TokenStream> tokens = lex(text);
    if (!tokens.ok()) {
        ADD_FAILURE() << "does not lex: " << text << ": " << tokens.error().message();
        return TokenStream();
    }
    return std::move(tokens).value();
}

inline Result<ArgumentRecord> parse_args(std::string_view text) {
    return parse_whole<ArgumentRecord>(lex_ok(text), parse_argument_record);
}

// Where a span stands, for messages: "1:7", or "call site".
inline std::string where(Span span) {
    if (span.is_call_site()) return "call site";
    return std::to_string(span.line) + ":" + std::to_string(span.column);
}

// Column 0 stands for the call-site span; all other positions are on line 1.
inline Span at_column(uint32_t column) {
    if (column == 0) return Span::call_site();
    return Span{0, 1, column};
}

// Compares source positions only (ids differ between lexes).
inline bool same_position(Span a, Span b) { return a.line == b.line && a.column == b.column; }

inline testing::AssertionResult tokens_are(const TokenStream& actual, std::string_view expected) {
    TokenStream want = lex_ok(expected);
    if (equal_ignoring_spans(actual, want)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "tokens `" << to_source(actual) << "`, expected `" << to_source(want)
                                       << "`";
}

// The error of a parse that should have failed, with its message and position.
template <class T>
testing::AssertionResult fails_with(const Result<T>& result, std::string_view message, uint32_t column) {
    if (result.ok()) return testing::AssertionFailure() << "parsed, expected the error \"" << message << "\"";
    const SyntaxError& error = result.error();
    Span want = at_column(column);
    bool position_ok = column == 0 ? error.span().is_call_site() : same_position(error.span(), want);
    if (error.message() == message && position_ok) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "error \"" << error.message() << "\" at " << where(error.span())
                                       << ", expected \"" << message << "\" at " << where(want);
}

}  // namespace qv::test

namespace qv::test {

// Every span of a stream in order, a group contributing its delimiters'.
inline void collect_spans(const TokenStream& stream, std::vector<Span>& out) {
    for (const TokenTree& tree : stream) {
        if (const Group* g = tree.group()) {
            out.push_back(g->open);
            collect_spans(g->stream, out);
            out.push_back(g->close);
        } else {
            out.push_back(tree.span());
        }
    }
}

inline std::vector<Span> spans_of(const TokenStream& stream) {
    std::vector<Span> out;
    collect_spans(stream, out);
    return out;
}

}  // namespace qv::test
