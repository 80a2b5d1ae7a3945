pub fn broken(a: u32) -> u32 {
    let = a;
    a
}