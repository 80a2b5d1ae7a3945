//! Runs instrumented code and hands back what the stand-in runtime recorded
//! on this thread while it ran.

use std::future::Future;
use std::pin::Pin;
use std::task::{Context, Poll};

use quorvel::testing::{self, Entry};

/// Runs `f` on a clean log and returns its result with the entries it
/// recorded.
pub fn recorded<R>(f: impl FnOnce() -> R) -> (R, Vec<Entry>) {
    testing::take_log();
    let out = f();
    (out, testing::take_log())
}

/// Runs `f` on a clean log and returns its result with the recorded entries
/// rendered as an indented tree (see `quorvel::testing::render_tree`).
pub fn traced<R>(f: impl FnOnce() -> R) -> (R, String) {
    let (out, log) = recorded(f);
    (out, testing::render_tree(&log))
}

/// Drives `future` to completion on a clean log; returns its output with
/// the rendered tree.
pub fn traced_future<F: Future>(future: F) -> (F::Output, String) {
    traced(|| quorvel::block_on(future))
}

/// A future that is pending on its first poll and ready on its second: an
/// `.await` on it splits the awaiting future's run into two polls.
pub struct YieldOnce(bool);

pub fn yield_once() -> YieldOnce {
    YieldOnce(false)
}

impl Future for YieldOnce {
    type Output = ();

    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<()> {
        if self.0 {
            return Poll::Ready(());
        }
        self.0 = true;
        cx.waker().wake_by_ref();
        Poll::Pending
    }
}

/// A multi-line expectation written with a leading newline and any common
/// indentation, as in
///
/// ```text
/// lines("
///     span f [INFO t]
///     > f
///     < f
/// ")
/// ```
pub fn lines(text: &str) -> String {
    let body: Vec<&str> = text.lines().skip_while(|l| l.trim().is_empty()).collect();
    let indent = body.iter().filter(|l| !l.trim().is_empty()).map(|l| l.len() - l.trim_start().len()).min().unwrap_or(0);
    let mut out = String::new();
    for line in body {
        if line.trim().is_empty() {
            continue;
        }
        out.push_str(&line[indent..]);
        out.push('\n');
    }
    out
}
