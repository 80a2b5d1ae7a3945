//! Compiles the C++ core (`../core/src/**/*.cpp`) into a static archive that
//! is linked into the macro crate. Objects and their dependency files stay in
//! OUT_DIR, so a rebuild compiles only the sources whose object is older than
//! the source or one of the headers it includes, or all of them when the
//! compiler or its flags changed.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;
use std::time::SystemTime;

const ARCHIVE: &str = "quorvel_core";

fn main() {
    let manifest_dir = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let core_src = manifest_dir.join("../core/src");
    let core_src = core_src.canonicalize().unwrap_or_else(|e| panic!("core sources at {}: {e}", core_src.display()));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let obj_dir = out_dir.join("core-obj");
    fs::create_dir_all(&obj_dir).expect("create the object directory");

    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed={}", core_src.display());
    println!("cargo:rerun-if-env-changed=CXX");
    println!("cargo:rerun-if-env-changed=CXXFLAGS");
    println!("cargo:rerun-if-env-changed=AR");

    let mut files = Vec::new();
    collect_files(&core_src, &mut files);
    files.sort();
    for file in &files {
        println!("cargo:rerun-if-changed={}", file.display());
    }
    let sources: Vec<&PathBuf> = files.iter().filter(|f| f.extension().is_some_and(|e| e == "cpp")).collect();

    let compiler = env::var("CXX").ok().filter(|c| !c.trim().is_empty()).unwrap_or_else(|| "c++".to_owned());
    let mut compiler_words = compiler.split_whitespace().map(str::to_owned);
    let program = compiler_words.next().expect("CXX names a compiler");
    let mut flags: Vec<String> = compiler_words.collect();
    flags.extend(["-std=c++20".to_owned(), "-fPIC".to_owned(), opt_flag()]);
    flags.push(format!("-I{}", core_src.display()));
    if let Ok(extra) = env::var("CXXFLAGS") {
        flags.extend(extra.split_whitespace().map(str::to_owned));
    }

    // Every object is rebuilt when the compiler or its flags changed.
    let command_line = format!("{program} {}\n", flags.join(" "));
    let stamp = obj_dir.join("command-line");
    let flags_changed = !fs::read_to_string(&stamp).is_ok_and(|old| old == command_line);

    let jobs: Vec<Job> = sources
        .iter()
        .map(|source| {
            let relative = source.strip_prefix(&core_src).expect("source below core/src");
            let stem = relative.to_string_lossy().replace(['/', '\\'], "__");
            Job {
                source: (*source).clone(),
                object: obj_dir.join(format!("{stem}.o")),
                depfile: obj_dir.join(format!("{stem}.d")),
            }
        })
        .collect();
    let mut stale: Vec<&Job> = jobs.iter().filter(|job| flags_changed || job.is_stale()).collect();
    // The largest sources first, so that the slowest compile does not start last.
    stale.sort_by_key(|job| std::cmp::Reverse(fs::metadata(&job.source).map_or(0, |m| m.len())));

    if flags_changed {
        // Written only after a successful build, so that a failed one retries all.
        let _ = fs::remove_file(&stamp);
    }
    compile_all(&program, &flags, &stale);
    fs::write(&stamp, command_line).expect("write the command-line stamp");

    let archive = out_dir.join(format!("lib{ARCHIVE}.a"));
    let _ = fs::remove_file(&archive);
    let ar = env::var("AR").ok().filter(|a| !a.trim().is_empty()).unwrap_or_else(|| "ar".to_owned());
    let mut command = Command::new(&ar);
    command.arg("crs").arg(&archive).args(jobs.iter().map(|job| &job.object));
    run(&mut command, "archive the core");

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={ARCHIVE}");
    println!("cargo:rustc-link-lib=stdc++");
}

struct Job {
    source: PathBuf,
    object: PathBuf,
    depfile: PathBuf,
}

impl Job {
    /// Whether the object is missing or older than any file it was built from.
    fn is_stale(&self) -> bool {
        let Some(built) = modified(&self.object) else { return true };
        let Ok(depfile) = fs::read_to_string(&self.depfile) else { return true };
        let inputs = depfile_inputs(&depfile);
        if inputs.is_empty() {
            return true;
        }
        inputs.iter().any(|input| modified(Path::new(input)).is_none_or(|m| m > built))
    }
}

fn modified(path: &Path) -> Option<SystemTime> {
    fs::metadata(path).and_then(|m| m.modified()).ok()
}

/// The prerequisites of a make-style dependency file (`target: a b \` ...),
/// with escaped blanks kept in the names.
fn depfile_inputs(text: &str) -> Vec<String> {
    let joined = text.replace("\\\r\n", " ").replace("\\\n", " ");
    let Some(colon) = joined.find(": ") else { return Vec::new() };
    let mut inputs = Vec::new();
    let mut word = String::new();
    let mut chars = joined[colon + 2..].chars().peekable();
    while let Some(c) = chars.next() {
        match c {
            '\\' if chars.peek() == Some(&' ') => {
                word.push(' ');
                chars.next();
            }
            c if c.is_whitespace() => {
                if !word.is_empty() {
                    inputs.push(std::mem::take(&mut word));
                }
            }
            c => word.push(c),
        }
    }
    if !word.is_empty() {
        inputs.push(word);
    }
    inputs
}

/// Compiles the jobs in parallel, one compiler process per source.
fn compile_all(program: &str, flags: &[String], jobs: &[&Job]) {
    let width = thread::available_parallelism().map_or(1, |n| n.get());
    let width = env::var("NUM_JOBS").ok().and_then(|n| n.parse::<usize>().ok()).map_or(width, |n| n.min(width));
    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::new());
    thread::scope(|scope| {
        for _ in 0..width.clamp(1, jobs.len().max(1)) {
            scope.spawn(|| {
                while let Some(job) = jobs.get(next.fetch_add(1, Ordering::Relaxed)) {
                    let output = Command::new(program)
                        .args(flags)
                        .arg("-MMD")
                        .arg("-MF")
                        .arg(&job.depfile)
                        .arg("-c")
                        .arg(&job.source)
                        .arg("-o")
                        .arg(&job.object)
                        .output();
                    match output {
                        Ok(out) if out.status.success() => {}
                        Ok(out) => {
                            let _ = fs::remove_file(&job.object);
                            failures.lock().unwrap().push(format!(
                                "{} failed to compile {}:\n{}{}",
                                program,
                                job.source.display(),
                                String::from_utf8_lossy(&out.stdout),
                                String::from_utf8_lossy(&out.stderr)
                            ));
                        }
                        Err(e) => failures.lock().unwrap().push(format!("cannot run the C++ compiler `{program}`: {e}")),
                    }
                }
            });
        }
    });
    let failures = failures.into_inner().unwrap();
    if !failures.is_empty() {
        panic!("building the quorvel core failed\n{}", failures.join("\n"));
    }
}

/// The optimization flag for cargo's OPT_LEVEL (0-3, s, z). Level 0 (the
/// dev profile, which proc macros get by default) compiles the core at -O1:
/// the core runs inside every compilation that uses the macro, -O1 makes it
/// several times faster than -O0, and g++ and clang compile it no slower.
fn opt_flag() -> String {
    match env::var("OPT_LEVEL").as_deref() {
        Ok(level @ ("1" | "2" | "3" | "s" | "z")) => format!("-O{level}"),
        _ => "-O1".to_owned(),
    }
}

fn collect_files(dir: &Path, out: &mut Vec<PathBuf>) {
    let entries = fs::read_dir(dir).unwrap_or_else(|e| panic!("read {}: {e}", dir.display()));
    for entry in entries {
        let path = entry.expect("directory entry").path();
        if path.is_dir() {
            collect_files(&path, out);
        } else if path.extension().is_some_and(|e| e == "cpp" || e == "h") {
            out.push(path);
        }
    }
}

fn run(command: &mut Command, what: &str) {
    let status = command.status().unwrap_or_else(|e| panic!("cannot {what}: {e}"));
    assert!(status.success(), "cannot {what}: {command:?} exited with {status}");
}
