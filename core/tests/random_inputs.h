// Deterministic random inputs for robustness tests: random bytes, random
// token soup, and real Rust text mutated by byte flips, deletions,
// insertions and duplicated slices. The same seed always gives the same
// inputs (only the generator's raw output is used, no distributions).
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace qv::testing {

// Rust text that the mutations start from: function items with the
// constructs a lexer or parser can trip over.
inline const std::vector<std::string_view>& rust_seed_texts() {
    static const std::vector<std::string_view> seeds = {
        R"rust(/// Sums the values.
#[inline]
pub fn sum<'a, T: Copy + Into<u64> + 'a>(values: &'a [T], start: u64) -> u64 {
    let mut total = start;
    for v in values.iter().copied() {
        total = total.wrapping_add(v.into()) % 0xFFFF_FFFF;
    }
    total
}
)rust",
        R"rust(#![allow(unused)]
//! Module docs.
async fn fetch(url: &str, retries: u8) -> Result<Vec<u8>, Box<dyn std::error::Error + Send>> {
    let r = r#"raw "string" here"#;
    let b = br"bytes\n";
    let c = c"c string";
    let chars = ['a', '\n', '\u{1F600}', b'x' as char, '\''];
    'retry: loop {
        match client::get(url).await {
            Ok(body) if body.len() > 1_000 => break 'retry Ok(body),
            Ok(_) => continue 'retry,
            Err(e) => return Err(e.into()),
        }
    }
}
)rust",
        R"rust(impl<T> Stack<T> where T: Clone {
    /** Pushes a copy. /* nested */ */
    pub(crate) fn push_copy(&mut self, x: &T) -> &mut Self {
        let t = (1u8, 2.5e-3f64, 3., 0b1010, 0o17, x.clone());
        let n = t.0 as usize + self.items.len().min(10) << 1;
        let closure = |a: usize, b| -> usize { a * b / 2 };
        self.items.push(x.clone()); // trailing comment
        let _ = (1..=n, ..n, n.., t.5, closure(n, 3), "esc\"aped\\", "line\
                 continued");
        macro_rules! m { ($($x:tt)*) => { $($x)* } }
        m!(self)
    }
}
)rust",
    };
    return seeds;
}

class RandomInputs {
public:
    explicit RandomInputs(uint32_t seed) : rng_(seed) {}

    // Uniform-enough in [0, n); n > 0.
    size_t below(size_t n) { return static_cast<size_t>(rng_() % n); }

    // Bytes of any value, up to `max_length` of them.
    std::string random_bytes(size_t max_length) {
        std::string out(below(max_length + 1), '\0');
        for (char& c : out) c = static_cast<char>(rng_() & 0xFF);
        return out;
    }

    // Fragments of Rust tokens and near-tokens strung together.
    std::string token_soup(size_t max_fragments) {
        std::string out;
        size_t n = below(max_fragments + 1);
        for (size_t i = 0; i < n; ++i) {
            out += fragment();
            if (below(3) == 0) out += below(2) ? " " : "\n";
        }
        return out;
    }

    // The text with `count` random edits.
    std::string mutate(std::string_view text, size_t count) {
        std::string out(text);
        for (size_t i = 0; i < count; ++i) {
            size_t pos = out.empty() ? 0 : below(out.size() + 1);
            switch (below(5)) {
                case 0:  // flip a bit or replace a byte
                    if (pos < out.size()) {
                        out[pos] = below(2) ? static_cast<char>(out[pos] ^ (1 << below(8)))
                                            : static_cast<char>(rng_() & 0xFF);
                    }
                    break;
                case 1:  // delete a short run
                    if (pos < out.size()) out.erase(pos, 1 + below(8));
                    break;
                case 2:  // insert a fragment
                    out.insert(pos, fragment());
                    break;
                case 3:  // insert a random byte
                    out.insert(out.begin() + static_cast<std::ptrdiff_t>(pos), static_cast<char>(rng_() & 0xFF));
                    break;
                default:  // duplicate a slice somewhere else
                    if (!out.empty()) {
                        size_t from = below(out.size());
                        std::string slice = out.substr(from, 1 + below(40));
                        out.insert(below(out.size() + 1), slice);
                    }
                    break;
            }
        }
        return out;
    }

    // The next input of a mixed stream: mostly mutated seed texts, some
    // token soup and some random bytes.
    std::string next() {
        size_t kind = below(10);
        if (kind == 0) return random_bytes(64);
        if (kind <= 2) return token_soup(40);
        const std::vector<std::string_view>& seeds = rust_seed_texts();
        return mutate(seeds[below(seeds.size())], 1 + below(6));
    }

private:
    std::string_view fragment() {
        static constexpr std::string_view fragments[] = {
            "fn", "r#fn", "_", "x", "'a", "'", "\"", "\"s\"", "r#\"", "\"#", "#", "b'", "b\"", "c\"", "cr#\"",
            "br", "0x", "0b1", "1.", "1e", "1.0", "..", ".", "::", "->", "=>", "/", "//", "///", "//!", "/*",
            "*/", "/**", "/*!", "(", ")", "[", "]", "{", "}", "\\", "\\u{", "\\x", "}", ";", ",", "$", "?",
            "\r", "\r\n", "\t", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xFF", "\xE2\x80\xA8", "\xEF\xBB\xBF", "#!",
        };
        return fragments[below(std::size(fragments))];
    }

    std::mt19937 rng_;
};

// `count` inputs from the mixed stream of `seed`.
inline std::vector<std::string> make_random_inputs(uint32_t seed, size_t count) {
    RandomInputs inputs(seed);
    std::vector<std::string> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) out.push_back(inputs.next());
    return out;
}

}  // namespace qv::testing
