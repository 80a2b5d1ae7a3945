//! The events of `err` and `ret`: their formats and levels, inside the
//! function's span, also when the body leaves early through `return` or `?`.

use std::fmt;
use std::num::ParseIntError;

use quorvel::Level;
use quorvel_e2e::recording::{lines, traced};
use quorvel_macros::instrument;

/// Its `Display` and `Debug` texts differ, so the tests see which was used.
#[derive(Debug, PartialEq)]
struct Failure(&'static str);

impl fmt::Display for Failure {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "failure: {}", self.0)
    }
}

/// Its `Display` and `Debug` texts differ too.
#[derive(Debug, PartialEq)]
struct Amount(u32);

impl fmt::Display for Amount {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "{} units", self.0)
    }
}

fn outcome(fail: bool) -> Result<Amount, Failure> {
    if fail {
        Err(Failure("no"))
    } else {
        Ok(Amount(1))
    }
}

#[instrument(err)]
fn err_default(fail: bool) -> Result<Amount, Failure> {
    outcome(fail)
}

#[instrument(err(Display))]
fn err_display(fail: bool) -> Result<Amount, Failure> {
    outcome(fail)
}

#[instrument(err(Debug))]
fn err_debug(fail: bool) -> Result<Amount, Failure> {
    outcome(fail)
}

#[instrument(level = "debug", err)]
fn err_keeps_error_level(fail: bool) -> Result<Amount, Failure> {
    outcome(fail)
}

#[instrument(err(level = "warn"))]
fn err_level_word(fail: bool) -> Result<Amount, Failure> {
    outcome(fail)
}

#[instrument(err(level = 2, Debug))]
fn err_level_number(fail: bool) -> Result<Amount, Failure> {
    outcome(fail)
}

#[instrument(err(Display, level = Level::INFO))]
fn err_level_path(fail: bool) -> Result<Amount, Failure> {
    outcome(fail)
}

#[instrument(ret)]
fn ret_default(fail: bool) -> Result<Amount, Failure> {
    outcome(fail)
}

#[instrument(ret(Display))]
fn ret_display(a: u32) -> Amount {
    Amount(a)
}

#[instrument(ret(Debug))]
fn ret_debug(a: u32) -> Amount {
    Amount(a)
}

#[instrument(level = "debug", ret)]
fn ret_span_level(a: u32) -> Amount {
    Amount(a)
}

#[instrument(level = "trace", ret(level = 4, Display))]
fn ret_own_level(a: u32) -> Amount {
    Amount(a)
}

#[instrument(ret(level = "error"), target = "events::custom")]
fn ret_target(a: u32) -> Amount {
    Amount(a)
}

#[instrument(err(Debug), ret(Display))]
fn both(fail: bool) -> Result<Amount, Failure> {
    outcome(fail)
}

#[instrument(ret)]
fn ret_unit() {}

#[test]
fn formats_and_levels() {
    type Call = fn() -> String;
    let cases: &[(&str, Call, &str)] = &[
        ("err", || format!("{:?}", err_default(true)), "event ERROR events: error=failure: no"),
        ("err ok", || format!("{:?}", err_default(false)), ""),
        ("err(Display)", || format!("{:?}", err_display(true)), "event ERROR events: error=failure: no"),
        ("err(Debug)", || format!("{:?}", err_debug(true)), "event ERROR events: error=Failure(\"no\")"),
        ("debug span", || format!("{:?}", err_keeps_error_level(true)), "event ERROR events: error=failure: no"),
        ("err level word", || format!("{:?}", err_level_word(true)), "event WARN events: error=failure: no"),
        ("err level number", || format!("{:?}", err_level_number(true)), "event DEBUG events: error=Failure(\"no\")"),
        ("err level path", || format!("{:?}", err_level_path(true)), "event INFO events: error=failure: no"),
        ("ret of Ok", || format!("{:?}", ret_default(false)), "event INFO events: return=Ok(Amount(1))"),
        ("ret of Err", || format!("{:?}", ret_default(true)), "event INFO events: return=Err(Failure(\"no\"))"),
        ("ret(Display)", || format!("{:?}", ret_display(2)), "event INFO events: return=2 units"),
        ("ret(Debug)", || format!("{:?}", ret_debug(2)), "event INFO events: return=Amount(2)"),
        ("span level", || format!("{:?}", ret_span_level(2)), "event DEBUG events: return=Amount(2)"),
        ("ret level", || format!("{:?}", ret_own_level(2)), "event WARN events: return=2 units"),
        ("target", || format!("{:?}", ret_target(2)), "event ERROR events::custom: return=Amount(2)"),
        ("both, Ok", || format!("{:?}", both(false)), "event INFO events: return=1 units"),
        ("both, Err", || format!("{:?}", both(true)), "event ERROR events: error=Failure(\"no\")"),
        ("unit", || format!("{:?}", ret_unit()), "event INFO events: return=()"),
    ];
    let mut failures = Vec::new();
    for (what, call, event) in cases {
        let (_, tree) = traced(call);
        let mut rows: Vec<&str> = tree.lines().collect();
        // span, enter, ..., exit: the events stand inside the span.
        let inside = rows.len() >= 3 && rows[1].starts_with("> ") && rows.last().unwrap().starts_with("< ");
        let events: Vec<&str> = if inside { rows.drain(2..rows.len() - 1).map(str::trim).collect() } else { vec![] };
        let want: Vec<&str> = if event.is_empty() { vec![] } else { vec![*event] };
        if !inside || events != want {
            failures.push(format!("{what}: expected {want:?} inside the span, got\n{tree}"));
        }
    }
    assert!(failures.is_empty(), "{}", failures.join("\n"));
}

#[instrument(ret)]
fn early_return(n: u32) -> u32 {
    if n == 0 {
        return 100;
    }
    n * 2
}

#[instrument(err, ret)]
fn parse_doubled(text: &str) -> Result<u32, ParseIntError> {
    let n: u32 = text.trim().parse()?;
    if n == 0 {
        return Ok(0);
    }
    Ok(n * 2)
}

#[instrument(err)]
fn boxed_error(text: &str) -> Result<u32, Box<dyn std::error::Error>> {
    let n: u32 = text.parse()?;
    Ok(n)
}

#[test]
fn early_return_and_question_mark_reach_the_events() {
    let (out, tree) = traced(|| (early_return(0), early_return(4)));
    assert_eq!(out, (100, 8));
    assert_eq!(
        tree,
        lines(
            "
            span early_return [INFO events] n=0
            > early_return
              event INFO events: return=100
            < early_return
            span early_return [INFO events] n=4
            > early_return
              event INFO events: return=8
            < early_return
            "
        )
    );

    let (out, tree) = traced(|| (parse_doubled(" 21 "), parse_doubled("0"), parse_doubled("x").is_err(), boxed_error("y").is_err()));
    assert_eq!(out, (Ok(42), Ok(0), true, true));
    assert_eq!(
        tree,
        lines(
            r#"
            span parse_doubled [INFO events] text=" 21 "
            > parse_doubled
              event INFO events: return=42
            < parse_doubled
            span parse_doubled [INFO events] text="0"
            > parse_doubled
              event INFO events: return=0
            < parse_doubled
            span parse_doubled [INFO events] text="x"
            > parse_doubled
              event ERROR events: error=invalid digit found in string
            < parse_doubled
            span boxed_error [INFO events] text="y"
            > boxed_error
              event ERROR events: error=invalid digit found in string
            < boxed_error
            "#
        )
    );
}
