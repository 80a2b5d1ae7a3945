//! The per-thread recorder: the log, the enabled level, the entered spans.

use std::cell::RefCell;

use crate::field::Value;
use crate::level::Level;
use crate::span::{Parent, Span, SpanId};
use crate::testing::{Entry, EventRecord};

pub(crate) struct State {
    pub log: Vec<Entry>,
    pub max_level: Option<Level>,
    pub next_id: u64,
    /// The entered spans, innermost last.
    pub stack: Vec<Span>,
}

thread_local! {
    static STATE: RefCell<State> = const {
        RefCell::new(State { log: Vec::new(), max_level: Some(Level::TRACE), next_id: 1, stack: Vec::new() })
    };
}

pub(crate) fn with<R>(f: impl FnOnce(&mut State) -> R) -> R {
    STATE.with(|state| f(&mut state.borrow_mut()))
}

/// Whether spans and events at `level` are recorded on this thread.
pub fn enabled(level: Level) -> bool {
    with(|state| state.max_level.is_some_and(|max| level <= max))
}

impl State {
    pub fn current(&self) -> Option<SpanId> {
        self.stack.last().and_then(Span::id)
    }

    pub fn resolve(&self, parent: Parent) -> Option<SpanId> {
        match parent {
            Parent::Current => self.current(),
            Parent::Explicit(id) => id,
        }
    }
}

/// Records an event (the macro checks the level first).
pub fn emit_event(target: &str, level: Level, parent: Parent, fields: Vec<(String, Value)>) {
    with(|state| {
        let span = state.resolve(parent);
        state.log.push(Entry::Event(EventRecord { target: target.to_owned(), level, span, fields }));
    });
}
