// Test helper: a token stream as one line per token, with its position.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "syntax/token.h"

namespace qv {

// Spans in test failure messages.
inline void PrintTo(const Span& s, std::ostream* os) {
    *os << "{id " << s.id << ", " << s.line << ":" << s.column << "}";
}

}  // namespace qv

namespace qv::testing {

// "ident fn 1:1", "joint : 1:3" (joint punctuation), "punct ; 1:4" (alone),
// "literal 1u8 2:5", "open ( 1:1" ... "close ) 1:9". Groups nest in order.
inline std::vector<std::string> dump_tokens(const TokenStream& stream) {
    std::vector<std::string> out;
    auto pos = [](Span s) { return " " + std::to_string(s.line) + ":" + std::to_string(s.column); };
    // The walk keeps its own stack of open groups, so deep nesting uses heap memory and not call
    // stack. `group` is null just for the outermost stream, which therefore ends without a "close"
    // line.
    struct Level {
        const TokenStream* stream;
        size_t next;
        const Group* group;
    };
    std::vector<Level> levels{{&stream, 0, nullptr}};
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.stream->size()) {
            if (const Group* g = level.group) {
                // An invisible group has no bracket to show, so it is written as "none" here and
                // at its opening. Two streams that differ only in such a group therefore give
                // different dumps.
                const char* close = g->delimiter == Delimiter::Parenthesis ? ")"
                                    : g->delimiter == Delimiter::Bracket   ? "]"
                                    : g->delimiter == Delimiter::Brace     ? "}"
                                                                           : "none";
                out.push_back(std::string("close ") + close + pos(g->close));
            }
            levels.pop_back();
            continue;
        }
        // `next` is advanced before a child level is pushed, so the walk resumes after the group
        // once the child is popped. The push may reallocate `levels` and leave `level` dangling,
        // so nothing may use `level` after it in the same round.
        const TokenTree& tree = (*level.stream)[level.next++];
        if (const Group* g = tree.group()) {
            const char* open = g->delimiter == Delimiter::Parenthesis ? "("
                               : g->delimiter == Delimiter::Bracket   ? "["
                               : g->delimiter == Delimiter::Brace     ? "{"
                                                                      : "none";
            out.push_back(std::string("open ") + open + pos(g->open));
            levels.push_back(Level{&g->stream, 0, g});
        } else if (const Ident* i = tree.ident()) {
            out.push_back("ident " + i->text + pos(i->span));
        } else if (const Punct* p = tree.punct()) {
            out.push_back(std::string(p->spacing == Spacing::Joint ? "joint " : "punct ") + p->ch + pos(p->span));
        } else {
            // A tree that is no group, identifier or punctuation is taken to be a literal, and the
            // pointer is used without a check.
            out.push_back("literal " + tree.literal()->text + pos(tree.literal()->span));
        }
    }
    return out;
}

}  // namespace qv::testing
