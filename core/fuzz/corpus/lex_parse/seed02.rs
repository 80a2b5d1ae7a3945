pub fn unknown_level() -> u32 {
    1
}