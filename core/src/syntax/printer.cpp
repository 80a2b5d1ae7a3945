#include "syntax/printer.h"

#include <optional>
#include <string_view>
#include <vector>

namespace qv {

namespace {

// One printed unit: a leaf token or a group's opening or closing delimiter.
struct Piece {
    enum class Kind { Open, Close, Ident, Punct, Literal };
    Kind kind;
    Delimiter delimiter = Delimiter::None;
    char ch = 0;
    Spacing spacing = Spacing::Alone;

    bool is(Kind k) const { return kind == k; }
    bool is_punct(char c) const { return kind == Kind::Punct && ch == c; }
    bool is_joint() const { return kind == Kind::Punct && spacing == Spacing::Joint; }
};

using Kind = Piece::Kind;

bool one_of(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// Whether a blank must (or, for readability, should) stand between two
// neighbouring pieces. The blanks that matter for re-lexing: between alone
// punctuation and the next punctuation; between identifiers and literals,
// so that they do not merge (or a literal take an identifier as suffix);
// between an identifier and a following `#` or `'` (a reserved prefix); after
// a literal before `.` (`1 .max` is not `1.` max); and between `/` and `/` or
// `*`, which would start a comment. Everything else is layout.
bool blank_between(const Piece& prev, const std::optional<Piece>& before_prev, const Piece& next) {
    if (prev.is_joint() && next.is(Kind::Punct)) return prev.ch == '/' && one_of(next.ch, "/*");
    if (prev.is_joint() && prev.ch == '\'' && next.is(Kind::Ident)) return false;
    if (prev.is_punct('\'')) return true;
    if (prev.is(Kind::Punct) && next.is(Kind::Punct)) return true;

    if (prev.is(Kind::Open)) return prev.delimiter == Delimiter::Brace && !next.is(Kind::Close);
    if (next.is(Kind::Close)) return next.delimiter == Delimiter::Brace && !prev.is(Kind::Open);
    if (next.is(Kind::Open)) {
        if (next.delimiter == Delimiter::Brace) return true;
        return !(prev.is(Kind::Ident) || prev.is(Kind::Close) || prev.is_punct('#') || prev.is_punct('!'));
    }

    bool after_word = prev.is(Kind::Ident) || prev.is(Kind::Close);
    if (next.is(Kind::Punct)) {
        if (one_of(next.ch, ",;") && !prev.is(Kind::Punct)) return false;
        if (one_of(next.ch, ".:!?") && after_word) return false;
        return true;
    }
    // `x.y`, `t.0` (a single dot, not the end of `..`) and `a::b`.
    if (prev.is_punct('.') && !(before_prev && before_prev->is_joint() && before_prev->ch == '.')) return false;
    if (prev.is_punct(':') && before_prev && before_prev->is_joint() && before_prev->ch == ':') return false;
    return true;
}

class Printer {
public:
    void print(const TokenStream& stream) {
        struct Level {
            const TokenStream* stream;
            size_t next;
            Delimiter delimiter;
        };
        std::vector<Level> levels{{&stream, 0, Delimiter::None}};
        while (!levels.empty()) {
            Level& level = levels.back();
            if (level.next == level.stream->size()) {
                Delimiter delimiter = level.delimiter;
                levels.pop_back();
                if (delimiter != Delimiter::None) emit_delimiter(Kind::Close, delimiter);
                continue;
            }
            const TokenTree& tree = (*level.stream)[level.next++];
            if (const Group* g = tree.group()) {
                if (g->delimiter != Delimiter::None) emit_delimiter(Kind::Open, g->delimiter);
                levels.push_back(Level{&g->stream, 0, g->delimiter});
            } else if (const Ident* i = tree.ident()) {
                emit(Piece{Kind::Ident}, i->text);
            } else if (const Punct* p = tree.punct()) {
                emit(Piece{Kind::Punct, Delimiter::None, p->ch, p->spacing}, std::string_view(&p->ch, 1));
            } else {
                emit(Piece{Kind::Literal}, tree.literal()->text);
            }
        }
    }

    std::string finish() {
        // Text that starts with `#!` not followed by `[` would be taken for
        // a shebang line when lexed as a file.
        if (out_.compare(0, 2, "#!") == 0) {
            size_t next = out_.find_first_not_of(' ', 2);
            if (next == std::string::npos || out_[next] != '[') out_.insert(out_.begin(), ' ');
        }
        return std::move(out_);
    }

private:
    void emit_delimiter(Kind kind, Delimiter delimiter) {
        static constexpr std::string_view open = "({[", close = ")}]";
        size_t i = static_cast<size_t>(delimiter);
        emit(Piece{kind, delimiter}, (kind == Kind::Open ? open : close).substr(i, 1));
    }

    void emit(const Piece& piece, std::string_view text) {
        if (prev_ && blank_between(*prev_, before_prev_, piece)) out_.push_back(' ');
        out_.append(text);
        before_prev_ = prev_;
        prev_ = piece;
    }

    std::string out_;
    std::optional<Piece> prev_;
    std::optional<Piece> before_prev_;
};

}  // namespace

std::string to_source(const TokenStream& stream) {
    Printer printer;
    printer.print(stream);
    return printer.finish();
}

std::string to_source(const TokenTree& tree) { return to_source(TokenStream(std::vector<TokenTree>{tree})); }

}  // namespace qv
