#![doc = "x"]
/// doc
struct S<T>(T);
impl<T: Clone> Tr for S<T> where T: 'static { type A = u8; const B: u8 = 0; }