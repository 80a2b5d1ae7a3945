/*
 * Pins the byte format in which token streams cross the C interface, and the behaviour of the two
 * C functions. Streams are built by hand, encoded and compared byte for byte, or decoded and
 * encoded again to show that nothing is lost. Hand-made and truncated buffers then check that
 * decoding ends in either a stream or a std::runtime_error. The last test passes encoded arguments
 * and an encoded item through the C entry and frees each buffer it gets back.
 */
#include "bridge/codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib.h"

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;

// Sets only the id, the one part of a span that the buffer holds.
Span at(uint32_t id) { return Span{id}; }

// Appends the little-endian bytes of `v`.
void put32(Bytes& b, uint32_t v) {
    // Shifting by 0, 8, 16 and 24 bits puts the lowest byte first whatever the byte order of the
    // machine.
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

Bytes magic() { return {'Q', 'V', 'T', '1'}; }

TokenStream stream_of(std::vector<TokenTree> trees) { return TokenStream(std::move(trees)); }

// Every kind of token, every delimiter, an invisible group inside a group.
TokenStream sample() {
    return stream_of({
        Ident{"fn", at(1)},
        Ident{"r#type", at(2)},
        Ident{"naïve", at(3)},
        Punct{':', Spacing::Joint, at(4)},
        Punct{':', Spacing::Alone, at(5)},
        Punct{'\'', Spacing::Joint, at(6)},
        Ident{"outer", at(7)},
        Literal{"r#\"raw \"str\"\"#", at(8)},
        Literal{"b'\\x7f'", at(9)},
        Literal{"0x1f_u64", at(10)},
        Literal{"-1.5e3f64", at(11)},
        Literal{"c\"nul\"", at(12)},
        Group{Delimiter::Parenthesis,
              stream_of({Group{Delimiter::None, stream_of({Literal{"1", at(13)}}), at(14), at(15), at(16)},
                         Group{Delimiter::Bracket, {}, at(17), at(18), at(19)}}),
              at(20), at(21), at(22)},
        Group{Delimiter::Brace, stream_of({Punct{'$', Spacing::Alone, at(23)}}), at(24), at(25), at(26)},
        Group{Delimiter::None, {}, at(0), at(0), at(0)},
    });
}

TEST(Codec, WritesTheDocumentedLayout) {
    // The id 0x01020304 has four different bytes, so a wrong byte order would show: it must be
    // written as 04 03 02 01.
    TokenStream s = stream_of({
        Ident{"r#a", at(7)},
        Punct{'+', Spacing::Joint, at(0x01020304)},
        Group{Delimiter::Bracket, stream_of({Literal{"'x'", at(9)}}), at(1), at(2), at(3)},
    });
    Bytes want = magic();
    // An identifier is tag 1, the span id, the text length and the text, `r#` included: 1 + 4 + 4
    // + 3 = 12 bytes here. The comma operators run the appends from left to right, so the line
    // reads in buffer order.
    want.push_back(1), put32(want, 7), put32(want, 3), want.insert(want.end(), {'r', '#', 'a'});
    want.push_back(2), put32(want, 0x01020304), want.push_back('+'), want.push_back(1);
    // A group is tag 4, its delimiter and three span ids: the whole, the opening and the closing
    // one. It has no length; its contents follow directly and tag 5 ends it.
    want.push_back(4), want.push_back(2), put32(want, 1), put32(want, 2), put32(want, 3);
    want.push_back(3), put32(want, 9), put32(want, 3), want.insert(want.end(), {'\'', 'x', '\''});
    want.push_back(5);
    EXPECT_EQ(encode_tokens(s), want);
}

TEST(Codec, RoundTripKeepsTokensAndSpans) {
    TokenStream original = sample();
    Bytes encoded = encode_tokens(original);
    TokenStream decoded = decode_tokens(encoded);

    EXPECT_TRUE(equal_ignoring_spans(decoded, original));
    // Equality above ignores spans, so the bytes are compared as well.
    EXPECT_EQ(encode_tokens(decoded), encoded);  // the buffer carries every span

    const Group* paren = decoded[12].group();
    ASSERT_NE(paren, nullptr);
    EXPECT_EQ(paren->delimiter, Delimiter::Parenthesis);
    EXPECT_EQ(paren->span, at(20));
    EXPECT_EQ(paren->open, at(21));
    EXPECT_EQ(paren->close, at(22));
    const Group* invisible = paren->stream[0].group();
    ASSERT_NE(invisible, nullptr);
    EXPECT_EQ(invisible->delimiter, Delimiter::None);
    EXPECT_EQ(invisible->stream[0].literal()->text, "1");
    EXPECT_EQ(decoded[1].ident()->text, "r#type");
    EXPECT_EQ(decoded[3].punct()->spacing, Spacing::Joint);
    EXPECT_EQ(decoded[4].punct()->spacing, Spacing::Alone);
    EXPECT_EQ(decoded[14].group()->delimiter, Delimiter::None);
    EXPECT_TRUE(decoded[14].group()->stream.empty());
}

TEST(Codec, EmptyStream) {
    // An empty stream is the magic alone, with no count or end mark.
    EXPECT_EQ(encode_tokens(TokenStream()), magic());
    EXPECT_TRUE(decode_tokens(magic()).empty());
}

TEST(Codec, DeepNestingNeedsNoDeepStack) {
    // Deep enough that recursion over the groups, in decoding, encoding or destruction, could
    // exhaust the stack.
    constexpr uint32_t depth = 100000;
    Bytes buffer = magic();
    for (uint32_t i = 0; i < depth; ++i) {
        // The delimiter cycles through all four kinds, and the three ids differ within each group,
        // so swapped fields would change the encoded bytes.
        buffer.push_back(4), buffer.push_back(static_cast<uint8_t>(i % 4));
        put32(buffer, i), put32(buffer, i + 1), put32(buffer, i + 2);
    }
    buffer.push_back(1), put32(buffer, 5), put32(buffer, 1), buffer.push_back('x');
    // One end tag for each open group. With the magic, 14 bytes per group header and 10 for the
    // identifier, the buffer comes to 1,500,014 bytes.
    buffer.insert(buffer.end(), depth, 5);

    TokenStream decoded = decode_tokens(buffer);
    EXPECT_EQ(encode_tokens(decoded), buffer);

    // A shared copy keeps the trees alive while the other owner goes first.
    TokenStream copy = decoded;
    decoded = TokenStream();
    // The last owner goes at the end of the test, which takes down all 100000 levels at once.
    EXPECT_EQ(encode_tokens(copy), buffer);
}

TEST(Codec, MalformedBuffersAreReported) {
    Bytes ident = magic();
    ident.push_back(1), put32(ident, 0), put32(ident, 1), ident.push_back('x');

    auto with = [](std::initializer_list<uint8_t> tail) {
        Bytes b = magic();
        b.insert(b.end(), tail);
        return b;
    };
    struct Case {
        const char* name;
        Bytes buffer;
        const char* message;
    };
    // Messages are matched as substrings, so most rows leave the byte offset open. An unknown tag
    // is reported at byte 4, just after the magic. A group without an end is also reported at byte
    // 4, where it starts, and not at byte 18, where the buffer stops.
    const std::vector<Case> cases = {
        {"no magic", {'Q', 'V', 'T'}, "missing magic"},
        {"wrong magic", {'Q', 'V', 'T', '2'}, "missing magic"},
        {"unknown tag", with({9}), "at byte 4: unknown tag 9"},
        {"truncated span", with({1, 0, 0}), "truncated identifier span"},
        {"length past end", with({1, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 'x'}), "truncated identifier"},
        {"empty identifier", with({1, 0, 0, 0, 0, 0, 0, 0, 0}), "empty identifier"},
        {"invalid utf-8", with({3, 0, 0, 0, 0, 2, 0, 0, 0, 0xc3, 0x28}), "literal is not valid UTF-8"},
        {"surrogate", with({3, 0, 0, 0, 0, 3, 0, 0, 0, 0xed, 0xa0, 0x80}), "not valid UTF-8"},
        {"bad punctuation", with({2, 0, 0, 0, 0, 'a', 0}), "invalid punctuation character"},
        {"bad spacing", with({2, 0, 0, 0, 0, '+', 2}), "invalid spacing 2"},
        {"bad delimiter", with({4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}), "invalid delimiter 4"},
        {"end without group", with({5}), "group end without a group"},
        {"group without end", with({4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "at byte 4: group without end"},
    };
    for (const Case& c : cases) {
        try {
            (void)decode_tokens(c.buffer);
            // Reached only if decoding returned normally, which is the failure here.
            ADD_FAILURE() << c.name << ": decoded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("malformed token buffer"), std::string::npos) << c.name;
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(Codec, EveryPrefixDecodesOrFailsCleanly) {
    Bytes full = encode_tokens(sample());
    // Both outcomes are right, depending on the cut: 4 bytes decode as an empty stream and 15 as
    // the lone `fn`, while 14 cut that identifier short. A different exception type would escape
    // the handler and fail the test.
    for (size_t n = 0; n < full.size(); ++n) {
        Bytes prefix(full.begin(), full.begin() + static_cast<ptrdiff_t>(n));
        try {
            (void)decode_tokens(prefix);
        } catch (const std::runtime_error&) {
        }
    }
}

// The C entry: the entry's output as a buffer, messages on failure.
TEST(CInterface, ExpandsAndReportsFailures) {
    Bytes args = encode_tokens(stream_of({Ident{"level", at(1)}}));
    Bytes item = encode_tokens(sample());
    uint8_t* out = nullptr;
    size_t out_len = 0;

    // The test stops here on another status, because `out` would then not hold an expansion.
    ASSERT_EQ(quorvel_core_expand(args.data(), args.size(), item.data(), item.size(), &out, &out_len), 0);
    // The expected bytes come from calling `instrument` directly, so this checks the passage
    // through the C entry, not what the expansion contains.
    EXPECT_EQ(Bytes(out, out + out_len), encode_tokens(instrument(decode_tokens(args), decode_tokens(item))));
    // Freed with the length it came with, before `out` is used for the next call.
    quorvel_core_free(out, out_len);

    // Ends right after the tag of a group, before its delimiter. The arguments stay valid, so the
    // failure comes from the item.
    Bytes broken = {'Q', 'V', 'T', '1', 4};
    ASSERT_EQ(quorvel_core_expand(args.data(), args.size(), broken.data(), broken.size(), &out, &out_len), 1);
    // On status 1 the same two outputs carry the message. It is read by its length, without
    // counting on a terminating zero, and is freed like a result.
    std::string message(reinterpret_cast<const char*>(out), out_len);
    EXPECT_NE(message.find("malformed token buffer"), std::string::npos) << message;
    quorvel_core_free(out, out_len);
}

}  // namespace
}  // namespace qv
