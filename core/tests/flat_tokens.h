// Test helper: token streams compared as flat sequences, so that a test can
// check a prefix, a suffix or a piece of an output without writing it whole.
// The expected text must lex, so its groups are written closed; the closing
// delimiters at its end (for a prefix) and the opening ones at its start (for
// a suffix) are not compared.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "expand_test_support.h"

namespace qv::expand_test {

inline void flatten_into(const TokenStream& stream, std::vector<std::string>& out) {
    for (const TokenTree& tree : stream) {
        if (const Group* g = tree.group()) {
            static const char* open[] = {"(", "{", "[", ""};
            static const char* close[] = {")", "}", "]", ""};
            int d = static_cast<int>(g->delimiter);
            if (*open[d]) out.push_back(open[d]);
            flatten_into(g->stream, out);
            if (*close[d]) out.push_back(close[d]);
        } else if (const Ident* i = tree.ident()) {
            out.push_back(i->text);
        } else if (const Punct* p = tree.punct()) {
            out.push_back(std::string(1, p->ch));
        } else {
            out.push_back(tree.literal()->text);
        }
    }
}

inline std::vector<std::string> flatten(const TokenStream& stream) {
    std::vector<std::string> out;
    flatten_into(stream, out);
    return out;
}

inline bool is_close(const std::string& s) { return s == ")" || s == "}" || s == "]"; }
inline bool is_open(const std::string& s) { return s == "(" || s == "{" || s == "["; }

inline testing::AssertionResult starts_with_tokens(const TokenStream& actual, std::string_view text) {
    std::vector<std::string> want = flatten(lex_ok(text));
    while (!want.empty() && is_close(want.back())) want.pop_back();
    std::vector<std::string> got = flatten(actual);
    if (got.size() >= want.size() && std::equal(want.begin(), want.end(), got.begin())) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "\n  actual: " << to_source(actual) << "\n  does not start with: " << text;
}

inline testing::AssertionResult ends_with_tokens(const TokenStream& actual, std::string_view text) {
    std::vector<std::string> want = flatten(lex_ok(text));
    want.erase(want.begin(), std::find_if_not(want.begin(), want.end(), is_open));
    std::vector<std::string> got = flatten(actual);
    if (got.size() >= want.size() && std::equal(want.rbegin(), want.rend(), got.rbegin())) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "\n  actual: " << to_source(actual) << "\n  does not end with: " << text;
}

inline testing::AssertionResult contains_tokens(const TokenStream& actual, std::string_view text) {
    std::vector<std::string> want = flatten(lex_ok(text));
    want.erase(want.begin(), std::find_if_not(want.begin(), want.end(), is_open));
    while (!want.empty() && is_close(want.back())) want.pop_back();
    std::vector<std::string> got = flatten(actual);
    if (std::search(got.begin(), got.end(), want.begin(), want.end()) != got.end()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "\n  actual: " << to_source(actual) << "\n  does not contain: " << text;
}

}  // namespace qv::expand_test
