//! Inputs nested 10,000 levels deep, in the body and in the arguments, go
//! through the real compiler: the macro must leave rustc running, and what
//! comes out is the instrumented function or a clean error at the user's
//! tokens, never a crash, an internal compiler error or a panic of the macro.
//!
//! rustc's own parser overflows its default 8 MiB stack on expressions about
//! 1,000 levels deep, before any macro runs; so the body nested 10,000 deep
//! is compiled with a larger stack (RUST_MIN_STACK, which rustc honours for
//! its compiler thread, the thread the macro runs on), and bodies 500 deep
//! (past the core's nesting limit, so the full parse fails and the lenient
//! path runs) with the default stack, as users compile. At 10,000 levels only
//! parentheses are cheap for rustc itself (it takes tens of seconds on
//! nested blocks, arrays or tuples that deep), so that case uses them.

use std::path::PathBuf;

use quorvel_e2e::diagnostics::{compile_fixture, Diagnostic};

fn nested(depth: usize, open: &str, inner: &str, close: &str) -> String {
    format!("{}{inner}{}", open.repeat(depth), close.repeat(depth))
}

/// Writes `source` as a fixture file of its own and compiles it. A crash of
/// rustc fails inside `compile_fixture` (its exit status does not match its
/// diagnostics); an internal compiler error or a panic of the macro shows up
/// as a diagnostic, and fails here.
fn compile_cleanly(name: &str, source: &str) -> Vec<Diagnostic> {
    let dir: PathBuf = std::env::temp_dir().join(format!("quorvel-deep-{}", std::process::id()));
    std::fs::create_dir_all(&dir).expect("create the fixture directory");
    let path = dir.join(format!("{name}.rs"));
    std::fs::write(&path, source).expect("write the fixture");
    let diagnostics = compile_fixture(&path);
    let _ = std::fs::remove_dir_all(&dir);
    for d in &diagnostics {
        let text = format!("{} {}", d.message, d.rendered);
        assert!(!text.contains("internal compiler error") && !text.contains("panicked"), "{name}: {d}\n{}", d.rendered);
    }
    diagnostics
}

const SHAPES: [(&str, &str, &str); 3] = [("parentheses", "(", ")"), ("blocks", "{ ", " }"), ("arrays", "[", "]")];

fn body_cases(depth: usize, shapes: &[(&'static str, &'static str, &'static str)]) -> Vec<(String, String)> {
    shapes
        .iter()
        .copied()
        .map(|(name, open, close)| {
            let source = format!(
                "use quorvel_macros::instrument;\n\n#[instrument]\npub fn deep(a: u32) {{\n    let _ = {};\n}}\n",
                nested(depth, open, "a", close)
            );
            (format!("deep_body_{name}_{depth}"), source)
        })
        .collect()
}

fn argument_cases(depth: usize) -> Vec<(String, String)> {
    [("field_value", format!("fields(x = {})", nested(depth, "(", "1", ")"))), ("bare_group", nested(depth, "(", "x", ")"))]
        .into_iter()
        .map(|(name, arguments)| {
            let source = format!(
                "use quorvel_macros::instrument;\n\n#[instrument({arguments})]\npub fn shallow(a: u32) -> u32 {{\n    a\n}}\n"
            );
            (format!("deep_arguments_{name}_{depth}"), source)
        })
        .collect()
}

// One test function, so that the process environment is changed while no
// other test of this binary runs.
#[test]
fn deeply_nested_inputs_leave_rustc_running() {
    for (name, source) in body_cases(500, &SHAPES).into_iter().chain(argument_cases(10_000)) {
        compile_cleanly(&name, &source);
    }
    std::env::set_var("RUST_MIN_STACK", (1usize << 30).to_string());
    for (name, source) in body_cases(10_000, &SHAPES[..1]) {
        compile_cleanly(&name, &source);
    }
}
