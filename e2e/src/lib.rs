//! Helpers for the end-to-end tests: compiling a fixture file with the macro
//! and reading the compiler's diagnostics, and running instrumented code
//! while recording what it did.

pub mod diagnostics;
mod json;
pub mod recording;
