// Helpers for the generator tests: functions and argument lists written as
// Rust text, lexed and parsed as the macro entry does; outputs compared as
// tokens with the expected text, spans by source position.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "attr/argument_record.h"
#include "syntax/lexer.h"
#include "syntax/parse_stream.h"
#include "syntax/printer.h"
#include "syntax/token.h"
#include "syntax/tree.h"

namespace qv::expand_test {

inline TokenStream lex_ok(std::string_view text) {
    Result<TokenStream> tokens = lex(text);
    if (!tokens.ok()) {
        ADD_FAILURE() << "does not lex: " << text << ": " << tokens.error().message();
        return TokenStream();
    }
    return std::move(tokens).value();
}

inline ArgumentRecord parse_args(std::string_view text) {
    Result<ArgumentRecord> record = parse_whole<ArgumentRecord>(lex_ok(text), parse_argument_record);
    if (!record.ok()) {
        ADD_FAILURE() << "arguments do not parse: " << text << ": " << record.error().message();
        return default_argument_record();
    }
    return std::move(record).value();
}

inline ParsedFunctionItem parse_fn(std::string_view text) {
    Result<ParsedFunctionItem> item = parse_whole<ParsedFunctionItem>(lex_ok(text), parse_function_item);
    if (!item.ok()) {
        ADD_FAILURE() << "function does not parse: " << text << ": " << item.error().message();
        return ParsedFunctionItem{};
    }
    return std::move(item).value();
}

inline ParsedType parse_type_text(std::string_view text) {
    Result<ParsedType> type = parse_whole<ParsedType>(lex_ok(text), parse_type);
    if (!type.ok()) {
        ADD_FAILURE() << "type does not parse: " << text << ": " << type.error().message();
        return ParsedType{};
    }
    return std::move(type).value();
}

inline testing::AssertionResult tokens_are(const TokenStream& actual, std::string_view expected) {
    TokenStream want = lex_ok(expected);
    if (equal_ignoring_spans(actual, want)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "\n  actual:   " << to_source(actual) << "\n  expected: " << to_source(want);
}

// "3:7", or "call site".
inline std::string where(Span span) {
    if (span.is_call_site()) return "call site";
    return std::to_string(span.line) + ":" + std::to_string(span.column);
}

// Source position on line 1; column 0 stands for the call site.
inline testing::AssertionResult at(Span span, uint32_t column, uint32_t line = 1) {
    bool ok = column == 0 ? span.is_call_site() : (span.line == line && span.column == column);
    if (ok) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "span at " << where(span) << ", expected "
                                       << (column == 0 ? std::string("call site")
                                                       : std::to_string(line) + ":" + std::to_string(column));
}

// The n-th token tree (depth-first, groups before their contents) for which
// `match` holds; null when there is none.
template <class Match>
const TokenTree* find_token(const TokenStream& stream, Match match, int& n) {
    for (const TokenTree& tree : stream) {
        if (match(tree) && n-- == 0) return &tree;
        if (const Group* g = tree.group()) {
            if (const TokenTree* found = find_token(g->stream, match, n)) return found;
        }
    }
    return nullptr;
}

// The stream (the top level or a group's inside) that holds the first token
// tree for which `match` holds.
template <class Match>
const TokenStream* containing_stream(const TokenStream& stream, Match match) {
    for (const TokenTree& tree : stream) {
        if (match(tree)) return &stream;
        if (const Group* g = tree.group()) {
            if (const TokenStream* found = containing_stream(g->stream, match)) return found;
        }
    }
    return nullptr;
}

// The span of the n-th identifier with this text (`n` from 0).
inline Span ident_span(const TokenStream& stream, std::string_view text, int n = 0) {
    const TokenTree* found =
        find_token(stream, [&](const TokenTree& t) { return t.ident() && t.ident()->text == text; }, n);
    if (!found) {
        ADD_FAILURE() << "no identifier `" << text << "` in " << to_source(stream);
        return Span{};
    }
    return found->span();
}

// The span of the n-th punctuation character `ch`.
inline Span punct_span(const TokenStream& stream, char ch, int n = 0) {
    const TokenTree* found =
        find_token(stream, [&](const TokenTree& t) { return t.punct() && t.punct()->ch == ch; }, n);
    if (!found) {
        ADD_FAILURE() << "no `" << ch << "` in " << to_source(stream);
        return Span{};
    }
    return found->span();
}

// The n-th group with this delimiter.
inline const Group* find_group(const TokenStream& stream, Delimiter delimiter, int n = 0) {
    const TokenTree* found =
        find_token(stream, [&](const TokenTree& t) { return t.group() && t.group()->delimiter == delimiter; }, n);
    return found ? found->group() : nullptr;
}

}  // namespace qv::expand_test
