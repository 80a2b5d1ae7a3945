/*
 * Makes token streams either token by token, through the push helpers, or from template text that
 * is lexed, given one span throughout and then copied with its holes filled. Holes are filled
 * after the respanning, which is what lets their tokens keep their own spans. Text that does not
 * lex and a hole name with no match both throw std::logic_error instead of yielding a SyntaxError.
 */
#include "syntax/quote.h"

#include <stdexcept>
#include <string>

#include "syntax/lexer.h"

namespace qv {

void push_ident(TokenStream& out, std::string_view text, Span span) {
    out.push(Ident{std::string(text), span});
}

void push_punct(TokenStream& out, std::string_view chars, Span span) {
    for (size_t i = 0; i < chars.size(); ++i) {
        // For "..=" the two dots are Joint and the `=` is Alone; empty chars push nothing.
        Spacing spacing = i + 1 < chars.size() ? Spacing::Joint : Spacing::Alone;
        out.push(Punct{chars[i], spacing, span});
    }
}

void push_literal(TokenStream& out, std::string_view source_text, Span span) {
    out.push(Literal{std::string(source_text), span});
}

std::string string_literal_text(std::string_view value) {
    static const char* hex = "0123456789abcdef";
    std::string text;
    text.reserve(value.size() + 2);
    text.push_back('"');
    // Bytes are read as unsigned so that c >> 4 stays within the hex table; those from 0x80 up
    // pass unchanged, which keeps UTF-8 sequences whole. A byte 0x1b becomes \x1b from hex[1] and
    // hex[11].
    for (unsigned char c : value) {
        switch (c) {
            case '"': text += "\\\""; break;
            case '\\': text += "\\\\"; break;
            case '\n': text += "\\n"; break;
            case '\r': text += "\\r"; break;
            case '\t': text += "\\t"; break;
            case '\0': text += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    text += "\\x";
                    text.push_back(hex[c >> 4]);
                    text.push_back(hex[c & 15]);
                } else {
                    text.push_back(static_cast<char>(c));
                }
        }
    }
    text.push_back('"');
    return text;
}

void push_string_literal(TokenStream& out, std::string_view value, Span span) {
    out.push(Literal{string_literal_text(value), span});
}

void push_group(TokenStream& out, Delimiter delimiter, TokenStream inner, Span span) {
    out.push(Group{delimiter, std::move(inner), span, span, span});
}

TokenStream parse_tokens(std::string_view text, Span span) {
    Result<TokenStream> lexed = lex(text);
    if (!lexed.ok()) {
        throw std::logic_error("internal template does not lex: " + lexed.error().message());
    }
    return respan(lexed.value(), span);
}

namespace {

const TokenStream* find_hole(std::initializer_list<QuoteHole> holes, std::string_view name) {
    for (const QuoteHole& hole : holes) {
        if (hole.name == name) return hole.tokens;
    }
    throw std::logic_error("template hole without tokens: " + std::string(name));
}

TokenStream fill_holes(const TokenStream& tmpl, std::initializer_list<QuoteHole> holes) {
    TokenStream out;
    out.reserve(tmpl.size());
    for (size_t i = 0; i < tmpl.size(); ++i) {
        const TokenTree& tree = tmpl[i];
        // A `#` that ends its stream or stands before anything but an identifier falls through and
        // is copied as it is.
        if (const Punct* p = tree.punct(); p && p->ch == '#' && i + 1 < tmpl.size()) {
            if (const Ident* name = tmpl[i + 1].ident()) {
                // Hole tokens are appended without being searched, so a `#x` inside them stays as
                // it is.
                out.append(*find_hole(holes, name->text));
                ++i;
                continue;
            }
        }
        if (const Group* g = tree.group()) {
            out.push(Group{g->delimiter, fill_holes(g->stream, holes), g->span, g->open, g->close});
        } else {
            out.push(tree);
        }
    }
    return out;
}

}  // namespace

TokenStream quote(std::string_view tmpl, Span span, std::initializer_list<QuoteHole> holes) {
    return fill_holes(parse_tokens(tmpl, span), holes);
}

}  // namespace qv
