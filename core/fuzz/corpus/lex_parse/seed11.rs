pub fn skips(a: u32) -> u32 {
    a
}