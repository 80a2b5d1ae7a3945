//! Spans: created by `span!`, entered while work runs inside them.

use std::fmt;
use std::marker::PhantomData;
use std::sync::Arc;

use crate::field::{RecordValue, Value};
use crate::level::Level;
use crate::state;
use crate::testing::{Entry, SpanRecord};

/// The id of a recorded span, unique on the thread that created it.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash, PartialOrd, Ord)]
pub struct SpanId(pub u64);

/// A handle to a span; a disabled span (its level was not enabled) records
/// nothing.
#[derive(Clone)]
pub struct Span {
    inner: Option<Arc<Inner>>,
}

struct Inner {
    id: SpanId,
    name: String,
    field_names: Vec<String>,
}

impl fmt::Debug for Span {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match &self.inner {
            Some(inner) => write!(f, "Span({} {})", inner.id.0, inner.name),
            None => f.write_str("Span(disabled)"),
        }
    }
}

/// Where a new span or event stands: below the current span, or below the
/// one given (none: at the root).
#[derive(Clone, Copy, Debug)]
pub enum Parent {
    Current,
    Explicit(Option<SpanId>),
}

/// Whatever names a span: a `Span`, a `SpanId`, references to them and
/// `Option`s of them. Used for `parent:` and for `follows_from`.
pub trait AsId {
    fn as_id(&self) -> Option<SpanId>;
}

impl AsId for Span {
    fn as_id(&self) -> Option<SpanId> {
        self.id()
    }
}

impl AsId for SpanId {
    fn as_id(&self) -> Option<SpanId> {
        Some(*self)
    }
}

impl<T: AsId + ?Sized> AsId for &T {
    fn as_id(&self) -> Option<SpanId> {
        (**self).as_id()
    }
}

impl<T: AsId> AsId for Option<T> {
    fn as_id(&self) -> Option<SpanId> {
        self.as_ref().and_then(AsId::as_id)
    }
}

/// The name of a field written as a dotted path of identifiers; a raw
/// identifier is named without its `r#`.
pub fn field_name(parts: &[&str]) -> String {
    let parts: Vec<&str> = parts.iter().map(|p| p.strip_prefix("r#").unwrap_or(p)).collect();
    parts.join(".")
}

/// Records a new span (the macro checks the level first).
pub fn new_span(target: &str, parent: Parent, level: Level, name: &str, fields: Vec<(String, Value)>) -> Span {
    state::with(|state| {
        let id = SpanId(state.next_id);
        state.next_id += 1;
        let parent = state.resolve(parent);
        let field_names = fields.iter().map(|(name, _)| name.clone()).collect();
        state.log.push(Entry::Span(SpanRecord {
            id,
            name: name.to_owned(),
            target: target.to_owned(),
            level,
            parent,
            fields,
        }));
        Span { inner: Some(Arc::new(Inner { id, name: name.to_owned(), field_names })) }
    })
}

impl Span {
    /// A disabled span.
    pub fn none() -> Span {
        Span { inner: None }
    }

    /// The innermost span entered on this thread, or a disabled span.
    pub fn current() -> Span {
        state::with(|state| state.stack.last().cloned()).unwrap_or_else(Span::none)
    }

    pub fn id(&self) -> Option<SpanId> {
        self.inner.as_ref().map(|inner| inner.id)
    }

    pub fn is_disabled(&self) -> bool {
        self.inner.is_none()
    }

    /// Enters the span until the returned guard is dropped.
    pub fn enter(&self) -> Entered<'_> {
        if let Some(inner) = &self.inner {
            state::with(|state| {
                state.stack.push(self.clone());
                state.log.push(Entry::Enter(inner.id));
            });
        }
        Entered { span: self, _not_send: PhantomData }
    }

    /// Records that this span follows from `cause` (nothing when either is
    /// disabled).
    pub fn follows_from(&self, cause: impl AsId) -> &Self {
        if let (Some(id), Some(cause)) = (self.id(), cause.as_id()) {
            state::with(|state| state.log.push(Entry::FollowsFrom { span: id, cause }));
        }
        self
    }

    /// Fills the field `name` with `value`; a name that the span did not
    /// declare is ignored.
    pub fn record<V: RecordValue>(&self, name: &str, value: V) -> &Self {
        if let Some(inner) = &self.inner {
            if inner.field_names.iter().any(|declared| declared == name) {
                let value = value.to_value();
                state::with(|state| {
                    state.log.push(Entry::Record { span: inner.id, name: name.to_owned(), value });
                });
            }
        }
        self
    }

    fn exit(&self) {
        if let Some(inner) = &self.inner {
            state::with(|state| {
                if let Some(at) = state.stack.iter().rposition(|s| s.id() == Some(inner.id)) {
                    state.stack.remove(at);
                }
                state.log.push(Entry::Exit(inner.id));
            });
        }
    }
}

/// The guard of an entered span: exits the span when dropped.
#[must_use = "the span is exited when the guard is dropped"]
pub struct Entered<'a> {
    span: &'a Span,
    _not_send: PhantomData<*const ()>,
}

impl Drop for Entered<'_> {
    fn drop(&mut self) {
        self.span.exit();
    }
}
