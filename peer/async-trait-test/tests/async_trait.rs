//! `#[instrument]` on `async` trait methods that `#[async_trait]` has turned
//! into functions returning `Pin<Box<dyn Future>>`: the span must cover the
//! run of the future, on every poll, and not just its construction.

use async_trait::async_trait;
use quorvel::testing::{self, Entry};
use quorvel::{event, Level};
use quorvel_macros::instrument;

#[async_trait]
trait Store {
    async fn get(&self, id: u32) -> u32;
    async fn put(&mut self, id: u32, value: u32);
    async fn checked(&self, id: u32) -> Result<u32, String>;
    async fn tagged(&self) -> u32;
}

#[derive(Debug)]
struct Memory {
    x: u32,
    values: Vec<u32>,
}

/// Pending on the first poll, ready on the second.
struct YieldOnce(bool);

impl std::future::Future for YieldOnce {
    type Output = ();

    fn poll(mut self: std::pin::Pin<&mut Self>, cx: &mut std::task::Context<'_>) -> std::task::Poll<()> {
        if self.0 {
            return std::task::Poll::Ready(());
        }
        self.0 = true;
        cx.waker().wake_by_ref();
        std::task::Poll::Pending
    }
}

#[async_trait]
impl Store for Memory {
    #[instrument]
    async fn get(&self, id: u32) -> u32 {
        event!(Level::INFO, before = id);
        YieldOnce(false).await;
        event!(Level::INFO, after = id);
        self.values[id as usize]
    }

    #[instrument(skip(self), fields(len = self.values.len()))]
    async fn put(&mut self, id: u32, value: u32) {
        YieldOnce(false).await;
        self.values[id as usize] = value;
    }

    #[instrument(err, ret, skip(self))]
    async fn checked(&self, id: u32) -> Result<u32, String> {
        YieldOnce(false).await;
        self.values.get(id as usize).copied().ok_or_else(|| format!("no value {id}"))
    }

    #[instrument(skip_all, fields(self.x, x = self.x))]
    async fn tagged(&self) -> u32 {
        quorvel::Span::current().record("self.x", self.x);
        self.x
    }
}

fn run<F: std::future::Future>(future: F) -> (F::Output, String) {
    testing::take_log();
    let out = quorvel::block_on(future);
    (out, testing::render_tree(&testing::take_log()))
}

fn memory() -> Memory {
    Memory { x: 7, values: vec![10, 20, 30] }
}

#[test]
fn span_is_entered_on_every_poll_of_the_future() {
    let store = memory();
    testing::take_log();
    let future = store.get(1);
    assert!(testing::take_log().is_empty(), "nothing runs before the future is polled");
    let (value, tree) = run(future);
    assert_eq!(value, 20);
    assert_eq!(
        tree,
        "span get [INFO async_trait] self=Memory { x: 7, values: [10, 20, 30] } id=1\n\
         > get\n\
         \x20 event INFO async_trait: before=1\n\
         < get\n\
         > get\n\
         \x20 event INFO async_trait: after=1\n\
         < get\n"
    );
}

#[test]
fn mut_self_method_with_skip_and_fields() {
    let mut store = memory();
    let ((), tree) = run(store.put(2, 99));
    assert_eq!(store.values, [10, 20, 99]);
    assert_eq!(tree, "span put [INFO async_trait] id=2 value=99 len=3\n> put\n< put\n> put\n< put\n");
}

#[test]
fn error_and_return_events_inside_the_span() {
    let store = memory();
    let (ok, tree) = run(store.checked(0));
    assert_eq!(ok, Ok(10));
    assert_eq!(tree, "span checked [INFO async_trait] id=0\n> checked\n< checked\n> checked\n  event INFO async_trait: return=10\n< checked\n");
    let (err, tree) = run(store.checked(5));
    assert_eq!(err, Err("no value 5".to_owned()));
    assert_eq!(
        tree,
        "span checked [INFO async_trait] id=5\n> checked\n< checked\n> checked\n  event ERROR async_trait: error=no value 5\n< checked\n"
    );
}

#[test]
fn fields_read_through_self() {
    let store = memory();
    let (x, log) = {
        testing::take_log();
        let x = quorvel::block_on(store.tagged());
        (x, testing::take_log())
    };
    assert_eq!(x, 7);
    let span = testing::spans(&log)[0].clone();
    assert_eq!(span.fields_text(), "self.x=<empty> x=7");
    assert!(log.iter().any(|e| matches!(e, Entry::Record { span: s, name, .. } if *s == span.id && name == "self.x")));
}
