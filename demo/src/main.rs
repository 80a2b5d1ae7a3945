//! Calls an instrumented function and prints what the runtime recorded.

use quorvel_macros::instrument;

#[instrument]
fn add(a: u32, b: u32) -> u32 {
    quorvel::event!(quorvel::Level::INFO, a, b, sum = a + b);
    a + b
}

fn main() {
    let sum = add(2, 3);
    println!("add(2, 3) = {sum}");
    print!("{}", quorvel::testing::render_tree(&quorvel::testing::take_log()));
}
