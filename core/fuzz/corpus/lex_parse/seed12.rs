pub fn length(text: &str) -> usize {
    let count: u32 = text.len();
    count as usize
}