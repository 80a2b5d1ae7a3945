//! What tests read and set: the per-thread log and the enabled level.

use std::collections::HashMap;
use std::fmt::Write as _;

use crate::field::Value;
use crate::level::Level;
use crate::span::SpanId;
use crate::state;

/// One thing that happened, in the order it happened on this thread.
#[derive(Clone, Debug, PartialEq)]
pub enum Entry {
    Span(SpanRecord),
    Enter(SpanId),
    Exit(SpanId),
    FollowsFrom { span: SpanId, cause: SpanId },
    Record { span: SpanId, name: String, value: Value },
    Event(EventRecord),
}

/// A span as it was created.
#[derive(Clone, Debug, PartialEq)]
pub struct SpanRecord {
    pub id: SpanId,
    pub name: String,
    pub target: String,
    pub level: Level,
    /// The explicit parent, or else the span current at creation.
    pub parent: Option<SpanId>,
    pub fields: Vec<(String, Value)>,
}

#[derive(Clone, Debug, PartialEq)]
pub struct EventRecord {
    pub target: String,
    pub level: Level,
    /// The explicit parent, or else the span current when it was emitted.
    pub span: Option<SpanId>,
    pub fields: Vec<(String, Value)>,
}

impl SpanRecord {
    pub fn field(&self, name: &str) -> Option<&Value> {
        field(&self.fields, name)
    }

    /// The fields as `name=value` separated by blanks.
    pub fn fields_text(&self) -> String {
        fields_text(&self.fields)
    }
}

impl EventRecord {
    pub fn field(&self, name: &str) -> Option<&Value> {
        field(&self.fields, name)
    }

    pub fn fields_text(&self) -> String {
        fields_text(&self.fields)
    }
}

fn field<'a>(fields: &'a [(String, Value)], name: &str) -> Option<&'a Value> {
    fields.iter().find(|(n, _)| n == name).map(|(_, v)| v)
}

fn fields_text(fields: &[(String, Value)]) -> String {
    fields.iter().map(|(n, v)| format!("{n}={v}")).collect::<Vec<_>>().join(" ")
}

/// Takes everything recorded on this thread so far.
pub fn take_log() -> Vec<Entry> {
    state::with(|state| std::mem::take(&mut state.log))
}

/// The spans of a log, in creation order.
pub fn spans(log: &[Entry]) -> Vec<&SpanRecord> {
    log.iter().filter_map(|e| if let Entry::Span(s) = e { Some(s) } else { None }).collect()
}

/// The events of a log, in order.
pub fn events(log: &[Entry]) -> Vec<&EventRecord> {
    log.iter().filter_map(|e| if let Entry::Event(e) = e { Some(e) } else { None }).collect()
}

/// Records spans and events up to `level` (`TRACE`: everything) on this
/// thread; `None` records nothing. The default is `TRACE`.
pub fn set_max_level(level: Option<Level>) {
    state::with(|state| state.max_level = level);
}

pub fn max_level() -> Option<Level> {
    state::with(|state| state.max_level)
}

/// Runs `f` with `level` as the most verbose enabled level, then restores
/// the previous one.
pub fn with_max_level<R>(level: Option<Level>, f: impl FnOnce() -> R) -> R {
    struct Restore(Option<Level>);
    impl Drop for Restore {
        fn drop(&mut self) {
            set_max_level(self.0);
        }
    }
    let _restore = Restore(max_level());
    set_max_level(level);
    f()
}

/// The log as text, one line per entry, indented by how many spans are
/// entered at that point:
///
/// ```text
/// span add [INFO demo] a=1 b=2
/// > add
///   event INFO demo: return=3
/// < add
/// ```
pub fn render_tree(log: &[Entry]) -> String {
    let mut names: HashMap<SpanId, &str> = HashMap::new();
    let name = |names: &HashMap<SpanId, &str>, id: &SpanId| names.get(id).map_or("?".to_owned(), |n| n.to_string());
    let mut depth = 0usize;
    let mut out = String::new();
    for entry in log {
        if let Entry::Exit(_) = entry {
            depth = depth.saturating_sub(1);
        }
        let indent = "  ".repeat(depth);
        let line = match entry {
            Entry::Span(s) => {
                names.insert(s.id, &s.name);
                let fields = if s.fields.is_empty() { String::new() } else { format!(" {}", s.fields_text()) };
                format!("span {} [{} {}]{fields}", s.name, s.level, s.target)
            }
            Entry::Enter(id) => format!("> {}", name(&names, id)),
            Entry::Exit(id) => format!("< {}", name(&names, id)),
            Entry::FollowsFrom { span, cause } => {
                format!("{} follows from {}", name(&names, span), name(&names, cause))
            }
            Entry::Record { span, name: field, value } => format!("record {}: {field}={value}", name(&names, span)),
            Entry::Event(e) => format!("event {} {}: {}", e.level, e.target, e.fields_text()),
        };
        let _ = writeln!(out, "{indent}{line}");
        if let Entry::Enter(_) = entry {
            depth += 1;
        }
    }
    out
}
