//! Fixtures compiled by rustc with the macro: the diagnostics that the user
//! sees, with the line and column of their primary span. To add a case, put
//! a file into `e2e/fixtures/` and a row into `CASES`.

use std::path::Path;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;

use quorvel_e2e::diagnostics::{compile_fixture, Diagnostic};

struct Case {
    fixture: &'static str,
    /// (level, message, line, column), in the order the compiler reports them.
    expected: &'static [(&'static str, &'static str, u64, u64)],
}

/// The deprecation warning for an unrecognised argument token, in the body
/// `$function` (the function's path; an `async fn`'s body is a closure in
/// it): the compiler puts the note of the deprecated constant into the
/// message.
macro_rules! unrecognized {
    ($function:literal) => {
        concat!(
            "use of deprecated constant `",
            $function,
            "::QUORVEL_INSTRUMENT_WARNING`: found unrecognized input, expected one of: `name`, string literal, ",
            "`target`, `parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`"
        )
    };
}

const CASES: &[Case] = &[
    Case { fixture: "clean.rs", expected: &[] },
    Case { fixture: "type_error_in_body.rs", expected: &[("error", "mismatched types", 5, 22)] },
    Case { fixture: "unused_variable_in_body.rs", expected: &[("warning", "unused variable: `unused`", 3, 9)] },
    Case {
        fixture: "argument_errors.rs",
        expected: &[
            ("error", "expected only a single `name` argument", 3, 26),
            (
                "error",
                "unknown verbosity level, expected one of \"trace\", \"debug\", \"info\", \"warn\", or \"error\", or a number 1-5",
                6,
                28,
            ),
            ("error", "unknown event formatting mode, expected either `Debug` or `Display`", 11, 18),
            ("error", "unexpected token, expected `)`", 16, 34),
            ("error", "expected either `skip` or `skip_all` argument", 21, 23),
        ],
    },
    Case {
        fixture: "skip_missing_parameter.rs",
        expected: &[
            ("error", "attempting to skip non-existent parameter", 3, 22),
            ("error", "attempting to skip non-existent parameter", 11, 29),
        ],
    },
    Case {
        fixture: "const_fn.rs",
        // The refusal is `compile_error!(..)` without `;` in the item's place,
        // so the compiler also says that an item macro needs braces or `;`.
        expected: &[
            ("error", "macros that expand to items must be delimited with braces or followed by a semicolon", 3, 1),
            ("error", "the `#[instrument]` attribute may not be used with `const fn`s", 3, 1),
            ("error", "macros that expand to items must be delimited with braces or followed by a semicolon", 8, 1),
            ("error", "the `#[instrument]` attribute may not be used with `const fn`s", 8, 1),
        ],
    },
    Case {
        fixture: "unrecognized_arguments.rs",
        expected: &[
            ("warning", unrecognized!("warned"), 6, 14),
            ("warning", unrecognized!("warned"), 6, 19),
            ("warning", unrecognized!("warned"), 6, 23),
            ("warning", unrecognized!("warned"), 6, 25),
            ("warning", unrecognized!("warned"), 6, 28),
            ("warning", unrecognized!("warned_async::{closure#0}"), 11, 19),
            ("warning", unrecognized!("warned_async::{closure#0}"), 11, 25),
        ],
    },
    Case { fixture: "body_syntax_error.rs", expected: &[("error", "expected pattern, found `=`", 5, 9)] },
];

/// What went wrong with one case, or nothing.
fn check(case: &Case, actual: &[Diagnostic]) -> Option<String> {
    let wanted: Vec<String> =
        case.expected.iter().map(|(level, message, line, column)| format!("{level} {line}:{column}: {message}")).collect();
    let got: Vec<String> = actual
        .iter()
        .map(|d| {
            // A span outside the fixture (in a macro's crate) names its file.
            let file = if d.file.ends_with(case.fixture) { String::new() } else { format!("{} ", d.file) };
            format!("{} {file}{}:{}: {}", d.level, d.line, d.column, d.message)
        })
        .collect();
    let rendered: String = actual.iter().map(|d| d.rendered.as_str()).collect();
    (wanted != got).then(|| format!("{}:\n  expected {wanted:#?}\n  got {got:#?}\n{rendered}", case.fixture))
}

#[test]
fn fixtures_report_at_the_users_tokens() {
    let dir = Path::new(env!("CARGO_MANIFEST_DIR")).join("fixtures");
    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::new());
    let width = std::thread::available_parallelism().map_or(1, |n| n.get()).min(8);
    std::thread::scope(|scope| {
        for _ in 0..width {
            scope.spawn(|| {
                while let Some(case) = CASES.get(next.fetch_add(1, Ordering::Relaxed)) {
                    if let Some(failure) = check(case, &compile_fixture(&dir.join(case.fixture))) {
                        failures.lock().unwrap().push(failure);
                    }
                }
            });
        }
    });
    let failures = failures.into_inner().unwrap();
    assert!(failures.is_empty(), "{}", failures.join("\n"));
}
