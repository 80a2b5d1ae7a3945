pub const fn answer() -> u32 {
    42
}