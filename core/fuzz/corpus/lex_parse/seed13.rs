pub fn warned(a: u32) -> u32 {
    a
}