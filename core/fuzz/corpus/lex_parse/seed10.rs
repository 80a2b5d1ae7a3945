pub const unsafe fn unchecked() -> u32 {
    7
}