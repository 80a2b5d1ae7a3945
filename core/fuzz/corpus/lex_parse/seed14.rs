pub async fn warned_async(a: u32) -> u32 {
    a
}