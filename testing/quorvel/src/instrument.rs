use std::future::Future;
use std::pin::Pin;
use std::task::{Context, Poll};

use crate::span::Span;

/// Attaches a span to a future: the span is entered while the future is
/// polled and exited after each poll.
pub trait Instrument: Sized {
    fn instrument(self, span: Span) -> Instrumented<Self> {
        Instrumented { inner: Box::pin(self), span }
    }
}

impl<T> Instrument for T {}

/// A future with its span.
pub struct Instrumented<F> {
    inner: Pin<Box<F>>,
    span: Span,
}

impl<F> Instrumented<F> {
    pub fn span(&self) -> &Span {
        &self.span
    }
}

impl<F: Future> Future for Instrumented<F> {
    type Output = F::Output;

    fn poll(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<F::Output> {
        let this = self.get_mut();
        let _entered = this.span.enter();
        this.inner.as_mut().poll(cx)
    }
}
