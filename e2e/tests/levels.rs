//! Span levels in every written form, and what a level that is not enabled
//! leaves out: no span, no entering, no field evaluated, events filtered by
//! their own level, and the body still runs.

use std::cell::Cell;

use quorvel::testing::{self, with_max_level};
use quorvel::Level;
use quorvel_e2e::recording::{lines, recorded, traced, traced_future, yield_once};
use quorvel_macros::instrument;

const CHOSEN: Level = Level::WARN;

#[instrument(level = "debug")]
fn word_lower() {}

#[instrument(level = "WaRn")]
fn word_mixed_case() {}

#[instrument(level = r"error")]
fn word_raw_string() {}

#[instrument(level = 1)]
fn number_trace() {}

#[instrument(level = 4)]
fn number_warn() {}

#[instrument(level = Level::DEBUG)]
fn path_level() {}

#[instrument(level = CHOSEN)]
fn constant_level() {}

#[instrument]
fn default_level() {}

#[test]
fn level_words_numbers_and_paths() {
    let (_, log) = recorded(|| {
        word_lower();
        word_mixed_case();
        word_raw_string();
        number_trace();
        number_warn();
        path_level();
        constant_level();
        default_level();
    });
    let levels: Vec<(&str, Level)> = testing::spans(&log).iter().map(|s| (s.name.as_str(), s.level)).collect();
    assert_eq!(
        levels,
        [
            ("word_lower", Level::DEBUG),
            ("word_mixed_case", Level::WARN),
            ("word_raw_string", Level::ERROR),
            ("number_trace", Level::TRACE),
            ("number_warn", Level::WARN),
            ("path_level", Level::DEBUG),
            ("constant_level", Level::WARN),
            ("default_level", Level::INFO),
        ]
    );
}

/// Counts how often a field value was computed.
#[derive(Default)]
struct Probe(Cell<u32>);

impl Probe {
    fn touch(&self) -> u32 {
        self.0.set(self.0.get() + 1);
        self.0.get()
    }
}

#[instrument(level = "debug", skip(probe), fields(touched = probe.touch()))]
fn quiet(probe: &Probe, a: u32) -> u32 {
    a + 1
}

#[instrument(level = "trace", err, ret)]
fn quiet_result(fail: bool) -> Result<u32, String> {
    if fail {
        Err("bad".to_owned())
    } else {
        Ok(1)
    }
}

#[instrument(level = Level::DEBUG, ret(level = "info"))]
fn loud_return(a: u32) -> u32 {
    a * 2
}

#[instrument(level = "debug", skip(probe), fields(touched = probe.touch()))]
async fn quiet_async(probe: &Probe, a: u32) -> u32 {
    yield_once().await;
    a + 1
}

#[test]
fn disabled_span_is_not_created_and_the_body_still_runs() {
    let probe = Probe::default();
    with_max_level(Some(Level::INFO), || {
        let (out, tree) = traced(|| quiet(&probe, 1));
        assert_eq!((out, tree.as_str()), (2, ""));
        let (out, tree) = traced_future(quiet_async(&probe, 2));
        assert_eq!((out, tree.as_str()), (3, ""));
    });
    assert_eq!(probe.0.get(), 0, "fields of a disabled span are not evaluated");

    let (out, tree) = traced(|| quiet(&probe, 1));
    assert_eq!(out, 2);
    assert_eq!(tree, lines("
        span quiet [DEBUG levels] a=1 touched=1
        > quiet
        < quiet
    "));
}

#[test]
fn events_are_filtered_by_their_own_level() {
    with_max_level(Some(Level::INFO), || {
        let (out, tree) = traced(|| quiet_result(false));
        assert_eq!((out, tree.as_str()), (Ok(1), ""));
        // The error event keeps its own level, ERROR, and has no span to be in.
        let (out, log) = recorded(|| quiet_result(true));
        assert_eq!(out, Err("bad".to_owned()));
        assert_eq!(testing::render_tree(&log), "event ERROR levels: error=bad\n");
        assert_eq!(testing::events(&log)[0].span, None);
        let (out, tree) = traced(|| loud_return(4));
        assert_eq!((out, tree.as_str()), (8, "event INFO levels: return=8\n"));
    });
    with_max_level(None, || {
        let (out, tree) = traced(|| quiet_result(true));
        assert_eq!((out, tree.as_str()), (Err("bad".to_owned()), ""));
    });
}
