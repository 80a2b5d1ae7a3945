// The ten keywords of the argument language. None is reserved in Rust: each
// is an ordinary identifier, recognised by its exact text (case-sensitive,
// whole identifier; a raw identifier such as `r#level` keeps its `r#` and
// matches nothing).
//
// Every keyword is a token type of its own, holding the span of the
// identifier that spelled it. Each type offers the same three operations:
// `peek_keyword` (a plain function usable as a lookahead probe),
// `keyword_display_text` (the word between backticks, listed by the
// lookahead when the probe fails) and `parse_keyword`.
#pragma once

#include <string_view>

#include "syntax/parse_stream.h"
#include "syntax/result.h"
#include "syntax/token.h"

namespace qv {

// One keyword type per `Word`, a tag that names the word and its display text.
template <class Word>
struct ArgumentKeyword {
    Span span;

    // Whether the next token is the identifier `Word::word`; consumes nothing.
    static bool peek_keyword(const ParseStream& s) { return s.peek_keyword(Word::word); }
    static std::string_view keyword_display_text() { return Word::display_text; }
    // Consumes the keyword, or fails with "expected `word`" by the position
    // rule of the parse stream and consumes nothing.
    static Result<ArgumentKeyword> parse_keyword(ParseStream& s) {
        Result<Ident> ident = s.parse_keyword(Word::word);
        if (!ident.ok()) return std::move(ident).take_error();
        return ArgumentKeyword{ident.value().span};
    }
};

namespace keyword_words {
#define QV_KEYWORD_WORD(Tag, text)                                    \
    struct Tag {                                                      \
        static constexpr std::string_view word = text;                \
        static constexpr std::string_view display_text = "`" text "`"; \
    };
QV_KEYWORD_WORD(SkipAll, "skip_all")
QV_KEYWORD_WORD(FollowsFrom, "follows_from")
QV_KEYWORD_WORD(Err, "err")
QV_KEYWORD_WORD(Ret, "ret")
QV_KEYWORD_WORD(Name, "name")
QV_KEYWORD_WORD(Skip, "skip")
QV_KEYWORD_WORD(Level, "level")
QV_KEYWORD_WORD(Fields, "fields")
QV_KEYWORD_WORD(Parent, "parent")
QV_KEYWORD_WORD(Target, "target")
#undef QV_KEYWORD_WORD
}  // namespace keyword_words

using SkipAllKeyword = ArgumentKeyword<keyword_words::SkipAll>;
using FollowsFromKeyword = ArgumentKeyword<keyword_words::FollowsFrom>;
using ErrKeyword = ArgumentKeyword<keyword_words::Err>;
using RetKeyword = ArgumentKeyword<keyword_words::Ret>;
using NameKeyword = ArgumentKeyword<keyword_words::Name>;
using SkipKeyword = ArgumentKeyword<keyword_words::Skip>;
using LevelKeyword = ArgumentKeyword<keyword_words::Level>;
using FieldsKeyword = ArgumentKeyword<keyword_words::Fields>;
using ParentKeyword = ArgumentKeyword<keyword_words::Parent>;
using TargetKeyword = ArgumentKeyword<keyword_words::Target>;

}  // namespace qv
