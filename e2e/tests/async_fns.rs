//! `async fn`s and hand-written functions that hand back a future: the span
//! is attached to the future, entered on every poll and exited between
//! polls, and the events of `err` and `ret` fire inside it.

use std::future::Future;
use std::pin::Pin;

use quorvel::{event, Level, Span, SpanId};
use quorvel_e2e::recording::{lines, recorded, traced_future, yield_once};
use quorvel_macros::instrument;

#[instrument(fields(later))]
async fn two_polls(a: u32) -> u32 {
    event!(Level::INFO, step = 1);
    yield_once().await;
    Span::current().record("later", a * 2);
    event!(Level::INFO, step = 2);
    a + 1
}

#[test]
fn span_entered_on_every_poll_and_exited_between() {
    let (future, log) = recorded(|| two_polls(1));
    assert!(log.is_empty(), "nothing runs before the first poll: {log:?}");
    let (out, tree) = traced_future(future);
    assert_eq!(out, 2);
    assert_eq!(
        tree,
        lines(
            "
            span two_polls [INFO async_fns] a=1 later=<empty>
            > two_polls
              event INFO async_fns: step=1
            < two_polls
            > two_polls
              record two_polls: later=2
              event INFO async_fns: step=2
            < two_polls
            "
        )
    );
}

#[instrument(err, ret(Display))]
async fn checked(text: &str) -> Result<u32, String> {
    yield_once().await;
    let n: u32 = text.parse().map_err(|_| format!("not a number: {text}"))?;
    if n == 0 {
        return Ok(100);
    }
    Ok(n)
}

#[instrument(ret, level = "debug", name = "renamed", target = "async::target")]
async fn returns(a: u32) -> u32 {
    a * 3
}

#[instrument(err(Debug))]
async fn fails() -> Result<(), String> {
    Err("down".to_owned())
}

#[instrument(follows_from = [cause], skip(cause))]
async fn follows(cause: SpanId) {}

#[instrument(ret)]
async fn first<'a, T: std::fmt::Debug>(items: &'a [T]) -> Option<&'a T> {
    yield_once().await;
    items.first()
}

#[derive(Debug)]
struct Slot {
    value: u32,
}

impl Slot {
    #[instrument(err, ret)]
    async fn value_mut(&mut self, open: bool) -> Result<&mut u32, String> {
        if open {
            Ok(&mut self.value)
        } else {
            Err("closed".to_owned())
        }
    }
}

#[test]
fn generic_async_fn_and_borrows_returned_from_the_future() {
    let mut slot = Slot { value: 1 };
    let (out, tree) = traced_future(async {
        let found = first(&[4u8, 5]).await.copied();
        *slot.value_mut(true).await.unwrap() += 1;
        (found, slot.value_mut(false).await.is_err())
    });
    assert_eq!((out, slot.value), ((Some(4), true), 2));
    assert_eq!(
        tree,
        lines(
            "
            span first [INFO async_fns] items=[4, 5]
            > first
            < first
            > first
              event INFO async_fns: return=Some(4)
            < first
            span value_mut [INFO async_fns] self=Slot { value: 1 } open=true
            > value_mut
              event INFO async_fns: return=1
            < value_mut
            span value_mut [INFO async_fns] self=Slot { value: 2 } open=false
            > value_mut
              event ERROR async_fns: error=closed
            < value_mut
            "
        )
    );
}

#[test]
fn async_events_and_arguments() {
    let (out, tree) = traced_future(async { (checked("x").await, checked("0").await, checked("5").await) });
    assert_eq!(out, (Err("not a number: x".to_owned()), Ok(100), Ok(5)));
    assert_eq!(
        tree,
        lines(
            r#"
            span checked [INFO async_fns] text="x"
            > checked
            < checked
            > checked
              event ERROR async_fns: error=not a number: x
            < checked
            span checked [INFO async_fns] text="0"
            > checked
            < checked
            > checked
              event INFO async_fns: return=100
            < checked
            span checked [INFO async_fns] text="5"
            > checked
            < checked
            > checked
              event INFO async_fns: return=5
            < checked
            "#
        )
    );

    let (out, tree) = traced_future(async {
        let cause = quorvel::span!(Level::INFO, "cause").id().unwrap();
        follows(cause).await;
        (returns(2).await, fails().await)
    });
    assert_eq!(out, (6, Err("down".to_owned())));
    assert_eq!(
        tree,
        lines(
            r#"
            span cause [INFO async_fns]
            span follows [INFO async_fns]
            follows follows from cause
            > follows
            < follows
            span renamed [DEBUG async::target] a=2
            > renamed
              event DEBUG async::target: return=6
            < renamed
            span fails [INFO async_fns]
            > fails
              event ERROR async_fns: error="down"
            < fails
            "#
        )
    );
}

// Hand-written functions that build their future themselves, in the two
// shapes that macros for async trait methods produce.

#[derive(Debug)]
struct Store {
    key: u32,
}

impl Store {
    async fn load(&self, id: u32) -> u32 {
        yield_once().await;
        event!(Level::INFO, loading = id);
        self.key + id
    }

    #[instrument(fields(key = self.key))]
    fn fetch(&self, id: u32) -> Pin<Box<dyn Future<Output = u32> + '_>> {
        Box::pin(async move { self.load(id).await })
    }

    #[instrument(ret)]
    fn fetch_unboxed(&self, id: u32) -> impl Future<Output = u32> + '_ {
        async move { self.load(id).await }
    }

    #[instrument(err, fields(key = self.key, ty = std::any::type_name::<Self>()))]
    fn fetch_checked(&self, id: u32) -> Pin<Box<dyn Future<Output = Result<u32, String>> + '_>> {
        async fn run(_self: &Store, id: u32) -> Result<u32, String> {
            if id == 0 {
                return Err("zero".to_owned());
            }
            Ok(_self.load(id).await)
        }
        Box::pin(run(self, id))
    }

    #[instrument(skip(self))]
    fn fetch_skipping(&mut self, id: u32) -> Pin<Box<dyn Future<Output = u32> + '_>> {
        async fn run(_self: &mut Store, id: u32) -> u32 {
            _self.key += 1;
            _self.load(id).await
        }
        Box::pin(run(self, id))
    }
}

#[test]
fn boxed_async_block_is_instrumented_not_its_wrapper() {
    let store = Store { key: 10 };
    let (future, log) = recorded(|| store.fetch(2));
    assert!(log.is_empty(), "the span belongs to the future, not to building it: {log:?}");
    let (out, tree) = traced_future(future);
    assert_eq!(out, 12);
    assert_eq!(
        tree,
        lines(
            "
            span fetch [INFO async_fns] self=Store { key: 10 } id=2 key=10
            > fetch
            < fetch
            > fetch
              event INFO async_fns: loading=2
            < fetch
            "
        )
    );

    let (out, tree) = traced_future(store.fetch_unboxed(3));
    assert_eq!(out, 13);
    assert_eq!(
        tree,
        lines(
            "
            span fetch_unboxed [INFO async_fns] self=Store { key: 10 } id=3
            > fetch_unboxed
            < fetch_unboxed
            > fetch_unboxed
              event INFO async_fns: loading=3
              event INFO async_fns: return=13
            < fetch_unboxed
            "
        )
    );
}

#[test]
fn inner_async_fn_is_instrumented_under_the_wrappers_name() {
    let mut store = Store { key: 10 };
    let (out, tree) = traced_future(async { (store.fetch_checked(0).await, store.fetch_checked(1).await) });
    assert_eq!(out, (Err("zero".to_owned()), Ok(11)));
    assert_eq!(
        tree,
        lines(
            r#"
            span fetch_checked [INFO async_fns] self=Store { key: 10 } id=0 key=10 ty="async_fns::Store"
            > fetch_checked
              event ERROR async_fns: error=zero
            < fetch_checked
            span fetch_checked [INFO async_fns] self=Store { key: 10 } id=1 key=10 ty="async_fns::Store"
            > fetch_checked
            < fetch_checked
            > fetch_checked
              event INFO async_fns: loading=1
            < fetch_checked
            "#
        )
    );

    let (out, tree) = traced_future(store.fetch_skipping(4));
    assert_eq!(out, 15);
    assert_eq!(
        tree,
        lines(
            "
            span fetch_skipping [INFO async_fns] id=4
            > fetch_skipping
            < fetch_skipping
            > fetch_skipping
              event INFO async_fns: loading=4
            < fetch_skipping
            "
        )
    );
}
