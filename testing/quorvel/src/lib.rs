//! A stand-in for the `quorvel` runtime library, for tests and the demo.
//!
//! It offers what code instrumented by `#[instrument]` calls (`span!`,
//! `event!`, `Level`, `level_enabled!`, `if_log_enabled!`,
//! `Instrument::instrument`, `field::{debug, display, Empty}`, and the
//! `Span` methods) and records everything that happens into a per-thread log,
//! which tests read with [`testing::take_log`]. A test chooses the most
//! verbose enabled level with [`testing::set_max_level`].

mod block_on;
pub mod field;
mod instrument;
mod level;
mod macros;
pub mod span;
mod state;
pub mod testing;

pub use block_on::block_on;
pub use instrument::{Instrument, Instrumented};
pub use level::Level;
pub use span::{Entered, Span, SpanId};

/// Support for the macros; not part of the interface.
#[doc(hidden)]
pub mod __private {
    pub use crate::span::{field_name, new_span, Parent};
    pub use crate::state::{emit_event, enabled};
}
