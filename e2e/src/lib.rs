//! Helpers for the end-to-end tests: compiling a fixture file with the macro
//! and reading the compiler's diagnostics.

pub mod diagnostics;
mod json;
