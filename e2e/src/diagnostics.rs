//! Compiles a fixture file with `rustc` against the macro crate and the
//! stand-in runtime that this test binary was built with, and returns the
//! compiler's diagnostics.

use std::fmt;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::time::SystemTime;

use crate::json;

/// One diagnostic, placed at its primary span.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Diagnostic {
    /// `error`, `warning`, ...
    pub level: String,
    pub message: String,
    /// The file of the primary span, as the compiler names it; empty when
    /// the diagnostic has no span.
    pub file: String,
    /// 1-based; 0 when the diagnostic has no span.
    pub line: u64,
    pub column: u64,
    /// The compiler's own rendering, for failure messages.
    pub rendered: String,
}

impl fmt::Display for Diagnostic {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "{} {}:{}: {}", self.level, self.line, self.column, self.message)
    }
}

/// The diagnostics of compiling `fixture` as a library crate (edition 2021,
/// metadata only), in the order the compiler reports them, without the
/// closing summaries ("aborting due to ...", "N warnings emitted", "For more
/// information about this error ...").
pub fn compile_fixture(fixture: &Path) -> Vec<Diagnostic> {
    let deps = dependency_dir();
    let macros = newest(&deps, std::env::consts::DLL_PREFIX, "quorvel_macros-", std::env::consts::DLL_SUFFIX);
    let runtime = newest(&deps, "lib", "quorvel-", ".rlib");
    let stem = fixture.file_stem().expect("fixture file name").to_string_lossy().replace('-', "_");
    let out_dir = std::env::temp_dir().join(format!("quorvel-fixture-{}-{stem}", std::process::id()));
    std::fs::create_dir_all(&out_dir).expect("create the fixture output directory");

    let rustc = std::env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let output = Command::new(rustc)
        .args(["--edition", "2021", "--crate-type", "lib", "--emit=metadata", "--error-format=json"])
        .arg("--crate-name")
        .arg(format!("fixture_{stem}"))
        .arg("--out-dir")
        .arg(&out_dir)
        .arg("-L")
        .arg(format!("dependency={}", deps.display()))
        .arg("--extern")
        .arg(format!("quorvel_macros={}", macros.display()))
        .arg("--extern")
        .arg(format!("quorvel={}", runtime.display()))
        .arg(fixture)
        .output()
        .expect("run rustc");
    let _ = std::fs::remove_dir_all(&out_dir);

    let stderr = String::from_utf8_lossy(&output.stderr);
    let mut diagnostics = Vec::new();
    for line in stderr.lines().filter(|l| l.starts_with('{')) {
        let value = json::parse(line).unwrap_or_else(|e| panic!("compiler JSON ({e}): {line}"));
        if let Some(d) = diagnostic_of(&value) {
            diagnostics.push(d);
        }
    }
    let failed = diagnostics.iter().any(|d| d.level == "error");
    assert_eq!(
        output.status.success(),
        !failed,
        "rustc exit status {} does not match its diagnostics:\n{stderr}",
        output.status
    );
    diagnostics
}

fn diagnostic_of(value: &json::Json) -> Option<Diagnostic> {
    let message = value.get("message")?.as_str()?.to_owned();
    let level = value.get("level")?.as_str()?.to_owned();
    let spans = value.get("spans").map(json::Json::as_array).unwrap_or_default();
    let primary = spans.iter().find(|s| s.get("is_primary").and_then(json::Json::as_bool) == Some(true));
    let summary = message.starts_with("aborting due to") || message.ends_with("emitted");
    if level == "failure-note" || (primary.is_none() && summary) {
        return None;
    }
    let field = |name: &str| primary.and_then(|s| s.get(name));
    Some(Diagnostic {
        level,
        message,
        file: field("file_name").and_then(json::Json::as_str).unwrap_or_default().to_owned(),
        line: field("line_start").and_then(json::Json::as_u64).unwrap_or(0),
        column: field("column_start").and_then(json::Json::as_u64).unwrap_or(0),
        rendered: value.get("rendered").and_then(json::Json::as_str).unwrap_or_default().to_owned(),
    })
}

/// The directory that holds this test binary and the libraries it was
/// built with (`target/<profile>/deps`).
fn dependency_dir() -> PathBuf {
    let exe = std::env::current_exe().expect("path of the test binary");
    exe.parent().expect("directory of the test binary").to_path_buf()
}

/// The most recently built `PREFIX NAME HASH SUFFIX` file in `dir`: the one
/// that the current build produced, should older builds have left others.
fn newest(dir: &Path, prefix: &str, name: &str, suffix: &str) -> PathBuf {
    let want = format!("{prefix}{name}");
    let mut best: Option<(SystemTime, PathBuf)> = None;
    for entry in std::fs::read_dir(dir).unwrap_or_else(|e| panic!("read {}: {e}", dir.display())) {
        let path = entry.expect("directory entry").path();
        let file = path.file_name().unwrap_or_default().to_string_lossy();
        if file.starts_with(&want) && file.ends_with(suffix) {
            let modified = path.metadata().and_then(|m| m.modified()).unwrap_or(SystemTime::UNIX_EPOCH);
            if best.as_ref().is_none_or(|(t, _)| modified > *t) {
                best = Some((modified, path));
            }
        }
    }
    best.map(|(_, p)| p).unwrap_or_else(|| panic!("no {want}*{suffix} in {}", dir.display()))
}
