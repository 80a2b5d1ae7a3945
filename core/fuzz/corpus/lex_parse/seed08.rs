pub async fn later(a: u32) -> u32 {
    a
}