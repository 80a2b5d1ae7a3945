pub fn skip_and_skip_all(a: u32) -> u32 {
    a
}