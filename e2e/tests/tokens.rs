//! Every kind of token goes through the bridge and comes back as the
//! compiler gave it: the functions below compile and compute what they
//! would compute without the attribute.

use quorvel_macros::instrument;

/// An outer doc comment.
/** A block doc comment. */
#[instrument]
pub fn every_token<'a>(r#type: &'a str, other: &'a str, x: i64) -> String {
    /// A doc comment on an item inside the body.
    struct Pair<'p>(&'p str, u8);

    fn pick<'b>(s: &'b str, _t: &'b str) -> &'b str {
        s
    }

    let raw = r#"raw "quoted" \n"#;
    let raw_hashes = r##"a "# b"##;
    let escaped = "tab\tquote\"nl\n\u{e9}";
    let bytes: &[u8] = b"by\x7fte\0";
    let raw_bytes: &[u8] = br#"raw\bytes"#;
    let c_string: &core::ffi::CStr = c"c string";
    let raw_c_string: &core::ffi::CStr = cr#"raw "c""#;
    let chars = ['\u{1F600}', '\'', '\\', 'é'];
    let byte_chars = [b'\n', b'\'', b'\x41'];
    let ints = 0x_ff_u8 as u64 + 0o17u64 + 0b1010_i32 as u64 + 1_000usize as u64 + 7i128 as u64 + 9u16 as u64;
    let floats = 1.5e3_f64 + 2.5f32 as f64 + 1e-2 + 3. + 0.25E+1;
    let negative = -1i8 as i64 * -x + -0x10;
    let naïve = 2;
    let r#match = r#type.len();
    let shifted = (1u32 << 3 >> 1) | 0b11 & !1 ^ 3;
    let mut compound = 10i32;
    compound += 1;
    compound -= 2;
    compound *= 3;
    compound /= 2;
    compound %= 7;
    compound <<= 2;
    compound >>= 1;
    compound &= 0xff;
    compound |= 0x100;
    compound ^= 1;
    let range: u32 = (1..=4).sum::<u32>() + (0..2).len() as u32;
    let nested = [[(1u8, {
        let v = [2u8; 2];
        v[1]
    })]];
    let counted = 'outer: loop {
        let mut n = 0;
        loop {
            n += 1;
            if n == 3 {
                break 'outer n;
            }
            if n > 5 {
                continue 'outer;
            }
        }
    };
    let labeled_block = 'blk: {
        if x > 0 {
            break 'blk 1;
        }
        2
    };
    let option = (|| -> Option<u8> { Some(3u8)?.checked_add(1) })();
    let matched = match x {
        i64::MIN..=-1 => "negative",
        0 => "zero",
        n @ 1.. if n != 2 && (n > 0 || x < 0) => "positive",
        _ => "two",
    };
    let pair = Pair(pick(r#type, other), 5);
    let path = ::std::primitive::u8::MAX as usize;
    let closure = move |a: i32| -> i32 { a + compound };

    format!(
        "{raw}|{raw_hashes}|{escaped:?}|{bytes:?}|{raw_bytes:?}|{c_string:?}|{raw_c_string:?}|{chars:?}|\
         {byte_chars:?}|{ints}|{floats}|{negative}|{naïve}|{match}|{shifted}|{compound}|{range}|{nested:?}|\
         {counted}|{labeled_block}|{option:?}|{matched}|{}:{}|{path}|{}",
        pair.0,
        pair.1,
        closure(1),
        r#match = r#match,
    )
}

#[test]
fn every_kind_of_token_survives() {
    assert_eq!(
        every_token("ty", "other", 5),
        "raw \"quoted\" \\n|a \"# b|\"tab\\tquote\\\"nl\\né\"|[98, 121, 127, 116, 101, 0]|\
         [114, 97, 119, 92, 98, 121, 116, 101, 115]|\"c string\"|\"raw \\\"c\\\"\"|['😀', '\\'', '\\\\', 'é']|\
         [10, 39, 65]|1296|1508.01|-11|2|2|5|269|12|[[(1, 2)]]|3|1|Some(4)|positive|ty:5|255|270"
    );
}

// The tokens of the item outside its groups (an ABI string, a raw
// identifier, lifetimes, joint punctuation) are rebuilt one by one.
#[instrument]
pub extern "C" fn r#loop<'a, 'b: 'a, const N: usize>(bytes: &'a [u8; N], _other: &'b u8) -> usize
where
    [u8; N]: Sized,
{
    bytes.len() + N
}

#[test]
fn top_level_tokens_are_rebuilt() {
    assert_eq!(r#loop(&[1, 2, 3], &0), 6);
}

// Fragments substituted by `macro_rules!` reach the attribute wrapped in
// invisible groups; they must come back wrapped, or `$e` would lose its
// precedence and `$t` its grouping.
macro_rules! scaled {
    ($name:ident, $t:ty, $e:expr, $lit:literal) => {
        #[instrument]
        pub fn $name(v: $t) -> $t {
            v * $e + $lit
        }
    };
}

scaled!(times_three_minus_one, i64, 2 + 1, -1);
scaled!(times_two_minus_one, i64, 1 << 1, -1);

macro_rules! wrapped {
    ($t:ty) => {
        #[instrument]
        pub fn first(v: $t) -> Option<u8> {
            v.first().copied()
        }
    };
}

wrapped!(&[u8]);

#[test]
fn invisible_groups_survive() {
    assert_eq!(times_three_minus_one(3), 8);
    assert_eq!(times_two_minus_one(3), 5);
    assert_eq!(first(&[4, 5]), Some(4));
}
