/*
 * Converts token streams to and from the flat byte buffer used by the bridge. `decode_tokens`
 * pulls checked values from a `Reader` and collects trees in a stack of open groups;
 * `encode_tokens` walks the stream with a stack of positions and appends to a `Writer`. The two
 * must agree on tags, field order and byte order, so a change to one needs the same change in the
 * other. Malformed input ends decoding with an exception, and no partial stream is returned.
 */
#include "bridge/codec.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace qv {

namespace {

// These values are part of the buffer format, so they cannot be renumbered on one side alone. A
// group is bracketed by two tags instead of carrying a length, which lets it be written without
// measuring its content first.
enum Tag : uint8_t {
    TagIdent = 1,
    TagPunct = 2,
    TagLiteral = 3,
    TagGroupBegin = 4,
    TagGroupEnd = 5,
};

constexpr std::string_view kMagic = "QVT1";

// These are the characters that Rust's `proc_macro::Punct` accepts. The apostrophe is among them
// because a lifetime is passed as a joint `'` followed by an identifier.
bool is_punct_char(uint8_t c) {
    return std::string_view("=<>!~+-*/%^&|@.,;:#$?'").find(static_cast<char>(c)) != std::string_view::npos;
}

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool is_utf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<uint8_t>(text[i]);
        size_t extra = 0;
        // `min` is the smallest code point that needs this many bytes. The bytes C0 80 decode to
        // 0, which is below 0x80, and are therefore refused as overlong.
        uint32_t min = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            extra = 1, min = 0x80, cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2, min = 0x800, cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        // Ensures that the lead byte and all its continuation bytes are present before they are
        // read. With E2 82 at the end, 2 bytes remain and `extra` is 2, so the text is refused.
        if (text.size() - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (next & 0x3f);
        }
        if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += extra + 1;
    }
    return true;
}

// A cursor over borrowed bytes, which must outlive it. `pos_` never passes the end, because each
// read calls `need` before it advances.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool at_end() const { return pos_ == bytes_.size(); }
    size_t offset() const { return pos_; }

    uint8_t u8(const char* what) {
        need(1, what);
        return bytes_[pos_++];
    }

    uint32_t u32(const char* what) {
        need(4, what);
        uint32_t v = 0;
        // Starts at the highest byte because the buffer is little-endian: 2C 01 00 00 gives
        // 0x012C, which is 300.
        for (int k = 3; k >= 0; --k) v = (v << 8) | bytes_[pos_ + k];
        pos_ += 4;
        return v;
    }

    std::string text(const char* what) {
        size_t start = pos_;
        uint32_t len = u32(what);
        // The length is checked against the bytes left before the string is built, so a corrupt
        // length cannot cause a huge allocation.
        need(len, what);
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), len);
        pos_ += len;
        // Content errors are reported at the length field, where `start` was taken, and not at the
        // text behind it.
        if (s.empty()) fail(start, std::string("empty ") + what);
        if (!is_utf8(s)) fail(start, std::string(what) + " is not valid UTF-8");
        return s;
    }

    [[noreturn]] void fail(size_t at, const std::string& message) const {
        throw std::runtime_error("malformed token buffer at byte " + std::to_string(at) + ": " + message);
    }

private:
    void need(size_t n, const char* what) const {
        // Subtracting cannot wrap since `pos_` is at most the size, whereas `pos_ + n` could.
        if (bytes_.size() - pos_ < n) fail(pos_, std::string("truncated ") + what);
    }

    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

// A group being read: its delimiter and spans, and the trees read so far.
struct OpenGroup {
    Group header;
    // Where the group's begin tag stood, kept for the error about a group that is never closed.
    size_t offset;
    std::vector<TokenTree> trees;
};

class Writer {
public:
    void u8(uint8_t v) { out_.push_back(v); }
    void u32(uint32_t v) {
        for (int k = 0; k < 4; ++k) out_.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    void text(std::string_view s) {
        // The length prefix has 32 bits; a longer text would have its length cut and the rest read
        // as tokens.
        if (s.size() > UINT32_MAX) throw std::length_error("token text too long for the token buffer");
        u32(static_cast<uint32_t>(s.size()));
        out_.insert(out_.end(), s.begin(), s.end());
    }
    void bytes(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

// Writes one token that is not a group. A group would match no branch and write nothing, so the
// caller handles groups itself.
void encode_leaf(Writer& w, const TokenTree& tree) {
    if (const Ident* ident = tree.ident()) {
        w.u8(TagIdent);
        w.u32(ident->span.id);
        w.text(ident->text);
    } else if (const Punct* punct = tree.punct()) {
        w.u8(TagPunct);
        w.u32(punct->span.id);
        w.u8(static_cast<uint8_t>(punct->ch));
        w.u8(punct->spacing == Spacing::Joint ? 1 : 0);
    } else if (const Literal* literal = tree.literal()) {
        w.u8(TagLiteral);
        w.u32(literal->span.id);
        w.text(literal->text);
    }
}

}  // namespace

TokenStream decode_tokens(std::span<const uint8_t> buffer) {
    Reader r(buffer);
    // The size test comes first so that the comparison cannot read past a short buffer.
    if (buffer.size() < kMagic.size() ||
        std::string_view(reinterpret_cast<const char*>(buffer.data()), kMagic.size()) != kMagic) {
        r.fail(0, "missing magic \"QVT1\"");
    }
    for (size_t k = 0; k < kMagic.size(); ++k) r.u8("magic");

    std::vector<TokenTree> top;
    std::vector<OpenGroup> open;
    // Looks up the innermost open list at each call, because opening or closing a group changes
    // which list that is and may move the stack's elements.
    auto current = [&]() -> std::vector<TokenTree>& { return open.empty() ? top : open.back().trees; };

    while (!r.at_end()) {
        size_t at = r.offset();
        uint8_t tag = r.u8("tag");
        switch (tag) {
            case TagIdent: {
                // The span precedes the text in the buffer but follows it in `Ident`, so it is
                // read in a statement of its own. Reading both inside the braces would take them
                // in the wrong order.
                uint32_t span = r.u32("identifier span");
                current().push_back(Ident{r.text("identifier"), Span{span}});
                break;
            }
            case TagPunct: {
                uint32_t span = r.u32("punctuation span");
                uint8_t ch = r.u8("punctuation character");
                uint8_t spacing = r.u8("punctuation spacing");
                if (!is_punct_char(ch)) r.fail(at, "invalid punctuation character " + std::to_string(ch));
                if (spacing > 1) r.fail(at, "invalid spacing " + std::to_string(spacing));
                current().push_back(
                    Punct{static_cast<char>(ch), spacing ? Spacing::Joint : Spacing::Alone, Span{span}});
                break;
            }
            case TagLiteral: {
                uint32_t span = r.u32("literal span");
                current().push_back(Literal{r.text("literal"), Span{span}});
                break;
            }
            case TagGroupBegin: {
                uint8_t delimiter = r.u8("group delimiter");
                // Checked before the cast below, so that only the four defined delimiters become a
                // `Delimiter`.
                if (delimiter > 3) r.fail(at, "invalid delimiter " + std::to_string(delimiter));
                Group header;
                header.delimiter = static_cast<Delimiter>(delimiter);
                header.span = Span{r.u32("group span")};
                header.open = Span{r.u32("group open span")};
                header.close = Span{r.u32("group close span")};
                open.push_back(OpenGroup{std::move(header), at, {}});
                break;
            }
            case TagGroupEnd: {
                if (open.empty()) r.fail(at, "group end without a group");
                OpenGroup done = std::move(open.back());
                // The group leaves the stack before `current()` is called, so the finished group
                // lands in its parent's list, or in `top`.
                open.pop_back();
                done.header.stream = TokenStream(std::move(done.trees));
                current().push_back(std::move(done.header));
                break;
            }
            default:
                r.fail(at, "unknown tag " + std::to_string(tag));
        }
    }
    if (!open.empty()) r.fail(open.back().offset, "group without end");
    return TokenStream(std::move(top));
}

std::vector<uint8_t> encode_tokens(const TokenStream& stream) {
    Writer w;
    w.bytes(kMagic);
    // The streams being written, innermost last, each with its next index.
    std::vector<std::pair<const TokenStream*, size_t>> stack{{&stream, 0}};
    while (!stack.empty()) {
        auto& [current, index] = stack.back();
        if (index == current->size()) {
            stack.pop_back();
            // The outermost stream is not a group and gets no end tag. For `(a)` the tags written
            // are 4, 1, 5.
            if (!stack.empty()) w.u8(TagGroupEnd);
            continue;
        }
        // The index must advance before `emplace_back` below, which may reallocate the stack and
        // leave `current` and `index` dangling. `tree` refers into the token stream and stays
        // valid.
        const TokenTree& tree = (*current)[index++];
        if (const Group* group = tree.group()) {
            w.u8(TagGroupBegin);
            w.u8(static_cast<uint8_t>(group->delimiter));
            w.u32(group->span.id);
            w.u32(group->open.id);
            w.u32(group->close.id);
            stack.emplace_back(&group->stream, 0);
        } else {
            encode_leaf(w, tree);
        }
    }
    return w.take();
}

}  // namespace qv
