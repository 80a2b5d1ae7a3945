#!/usr/bin/env python3
"""Measures the product figures side by side and prints them as a table.

- Expansion cost: `cargo check` of 2,000 instrumented functions against the
  same functions written out by the core (no macro) and under a pass-through
  proc macro.
- Cold build: `cargo build -p quorvel-macros` from an empty target directory
  against a cold build of Debian's syn 1.0.107 (features full, visit-mut);
  then the rebuild after touching one core source file.
- Core throughput: Google Benchmark of lexing, parsing, expanding and
  printing functions with bodies of 10 to 1,000,000 tokens.

The runs of the things being compared alternate (A B A B ...) so that a slow
spell of the machine hits both; every figure is the median of its runs.
Work files go to build/bench-work/ in the repository.
"""

import argparse
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(ROOT, "build", "bench-work")
BUILD = os.path.join(ROOT, "build", "bench")
DEBIAN_REGISTRY = "/usr/share/cargo/registry"
JOBS = os.environ.get("QV_JOBS", "8")

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_crates  # noqa: E402


def log(message):
    print(f"[bench] {message}", file=sys.stderr, flush=True)


def run(command, cwd=ROOT, env=None, quiet=True):
    full_env = dict(os.environ, **(env or {}))
    result = subprocess.run(command, cwd=cwd, env=full_env, capture_output=quiet, text=True)
    if result.returncode != 0:
        out = (result.stdout or "") + (result.stderr or "") if quiet else ""
        sys.exit(f"failed ({result.returncode}): {' '.join(command)} in {cwd}\n{out[-4000:]}")
    return result


def timed(command, cwd, env=None):
    start = time.monotonic()
    run(command, cwd=cwd, env=env)
    return time.monotonic() - start


def alternate(runs, cases):
    """Runs each (name, prepare, command, cwd, env) case `runs` times, the
    cases taking turns; returns the seconds of every run by name."""
    times = {name: [] for name, *_ in cases}
    for r in range(runs):
        for name, prepare, command, cwd, env in cases:
            prepare()
            seconds = timed(command, cwd, env)
            times[name].append(seconds)
            log(f"{name} run {r + 1}/{runs}: {seconds:.2f} s")
    return times


def build_core_tools():
    log("building expand_tool and throughput_bench (Release)")
    run(["cmake", "-S", ROOT, "-B", BUILD, "-G", "Unix Makefiles", "-DCMAKE_BUILD_TYPE=Release", "-DQV_BENCH=ON"])
    run(["cmake", "--build", BUILD, f"-j{JOBS}", "--target", "expand_tool", "throughput_bench"])


def touch(path):
    def prepare():
        os.utime(path)
    return prepare


# --- expansion cost -------------------------------------------------------

def expansion_cost(runs, functions):
    ws = os.path.join(WORK, "expansion")
    log(f"writing {functions} functions three times over into {ws}")
    gen_crates.generate(ws, os.path.join(BUILD, "core/bench/expand_tool"), ROOT, functions)
    env = {"CARGO_INCREMENTAL": "0", "CARGO_TARGET_DIR": os.path.join(ws, "target")}
    log("building the dependencies once (quorvel, quorvel-macros, passthrough_macro)")
    run(["cargo", "check", "--workspace", f"-j{JOBS}"], cwd=ws, env=env)
    cases = [(crate, touch(os.path.join(ws, crate, "src/lib.rs")), ["cargo", "check", "-q", "-p", crate, f"-j{JOBS}"],
              ws, env) for crate in ("instrumented", "written_out", "passthrough")]
    times = alternate(runs, cases)
    return {name: statistics.median(t) for name, t in times.items()}, times


# --- cold build -----------------------------------------------------------

SYN_MANIFEST = """[package]
name = "syn-cold-build"
version = "0.1.0"
edition = "2021"
publish = false

[workspace]

[lib]
proc-macro = true

[dependencies]
syn = { version = "=1.0.107", features = ["full", "visit-mut"] }
"""

REGISTRY_CONFIG = f"""[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "{DEBIAN_REGISTRY}"

[net]
offline = true
"""


def objects(obj_dirs):
    found = {}
    for d in obj_dirs:
        for name in os.listdir(d):
            if name.endswith(".o"):
                found[os.path.join(d, name)] = os.stat(os.path.join(d, name)).st_mtime_ns
    return found


def cold_build(runs):
    syn_dir = os.path.join(WORK, "syn-cold-build")
    os.makedirs(os.path.join(syn_dir, "src"), exist_ok=True)
    os.makedirs(os.path.join(syn_dir, ".cargo"), exist_ok=True)
    with open(os.path.join(syn_dir, "Cargo.toml"), "w") as f:
        f.write(SYN_MANIFEST)
    with open(os.path.join(syn_dir, ".cargo/config.toml"), "w") as f:
        f.write(REGISTRY_CONFIG)
    with open(os.path.join(syn_dir, "src/lib.rs"), "w") as f:
        f.write("extern crate proc_macro;\nuse syn as _;\n")
    run(["cargo", "generate-lockfile", "--offline"], cwd=syn_dir)

    macros_target = os.path.join(WORK, "macros-target")
    syn_target = os.path.join(WORK, "syn-target")

    def empty(path):
        return lambda: shutil.rmtree(path, ignore_errors=True)

    cases = [
        ("quorvel-macros", empty(macros_target), ["cargo", "build", "-q", "-p", "quorvel-macros", f"-j{JOBS}"], ROOT,
         {"CARGO_TARGET_DIR": macros_target}),
        ("syn", empty(syn_target), ["cargo", "build", "-q", "--offline", f"-j{JOBS}"], syn_dir,
         {"CARGO_TARGET_DIR": syn_target}),
    ]
    times = alternate(runs, cases)
    medians = {name: statistics.median(t) for name, t in times.items()}

    # The rebuild after touching one core source: which objects were compiled again.
    obj_dirs = [os.path.join(root, d) for root, dirs, _ in os.walk(os.path.join(macros_target, "debug/build"))
                for d in dirs if d == "core-obj"]
    before = objects(obj_dirs)
    touched = os.path.join(ROOT, "core/src/syntax/lexer.cpp")
    os.utime(touched)
    rebuild = timed(["cargo", "build", "-q", "-p", "quorvel-macros", f"-j{JOBS}"], ROOT,
                    {"CARGO_TARGET_DIR": macros_target})
    after = objects(obj_dirs)
    recompiled = sorted(os.path.basename(p) for p, t in after.items() if before.get(p) != t)
    return medians, times, {"seconds": rebuild, "recompiled": recompiled, "objects": len(after),
                            "touched": os.path.relpath(touched, ROOT)}


# --- core throughput ------------------------------------------------------

def throughput(repetitions):
    out = os.path.join(WORK, "throughput.json")
    os.makedirs(WORK, exist_ok=True)
    log("running throughput_bench")
    run([os.path.join(BUILD, "core/bench/throughput_bench"), f"--benchmark_repetitions={repetitions}",
         "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.2", f"--benchmark_out={out}",
         "--benchmark_out_format=json"])
    with open(out) as f:
        data = json.load(f)
    rows = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        step, size = b["run_name"].split("/")[:2]
        unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        rows[(step.removeprefix("BM_"), int(size))] = {
            "seconds": b["real_time"] * unit,
            "tokens": int(b["tokens"]),
            "peak_bytes": b["peak_bytes"],
        }
    return rows


# --- report ---------------------------------------------------------------

def machine():
    cpu = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_kb = int(f.readline().split()[1])
    return f"{os.cpu_count()} cores (nproc {run(['nproc']).stdout.strip()}), {cpu}, {mem_kb / 2**20:.0f} GiB, " \
           f"{platform.system()} {platform.release()}, {run(['rustc', '--version']).stdout.strip()}, " \
           f"{run(['c++', '--version']).stdout.splitlines()[0]}"


def verdict(value, goal, lower_is_better=True):
    if goal is None:
        return ""
    met = value <= goal if lower_is_better else value >= goal
    return "met" if met else "NOT met"


def report(expansion, cold, throughput_rows, runs):
    lines = [f"Machine: {machine()}", f"Runs per figure: {runs} (median), -j{JOBS}", ""]
    lines.append("| Figure | Value | Goal | |")
    lines.append("|---|---|---|---|")

    def row(name, value, goal_text="", state=""):
        lines.append(f"| {name} | {value} | {goal_text} | {state} |")

    if expansion:
        med, _ = expansion
        ratio_w = med["instrumented"] / med["written_out"]
        ratio_p = med["instrumented"] / med["passthrough"]
        row("cargo check, instrumented crate", f"{med['instrumented']:.2f} s")
        row("cargo check, written-out crate", f"{med['written_out']:.2f} s")
        row("cargo check, pass-through crate", f"{med['passthrough']:.2f} s")
        row("**instrumented / written-out**", f"**{ratio_w:.3f}**", "<= 1.05", verdict(ratio_w, 1.05))
        row("instrumented / pass-through", f"{ratio_p:.3f}", "", "")
    if cold:
        med, _, rebuild = cold
        ratio = med["quorvel-macros"] / med["syn"]
        row("cold build, quorvel-macros", f"{med['quorvel-macros']:.2f} s")
        row("cold build, syn 1.0.107 (full, visit-mut)", f"{med['syn']:.2f} s")
        row("**quorvel-macros / syn**", f"**{ratio:.3f}**", "<= 1.0", verdict(ratio, 1.0))
        only = rebuild["recompiled"] == [rebuild["touched"].removeprefix("core/src/").replace("/", "__") + ".o"]
        row(f"rebuild after touching {rebuild['touched']}", f"{rebuild['seconds']:.2f} s, recompiled "
            f"{len(rebuild['recompiled'])} of {rebuild['objects']} objects ({', '.join(rebuild['recompiled'])})",
            "only that file", "met" if only else "NOT met")
    if throughput_rows:
        sizes = sorted({size for _, size in throughput_rows})
        steps = ["lex", "parse", "expand", "print"]
        lines += ["", "| Body tokens | Function tokens | " + " | ".join(f"{s} ns/token" for s in steps) +
                  " | expand peak heap | expand peak bytes/token | expand / lex |",
                  "|---" * (len(steps) + 5) + "|"]
        for size in sizes:
            cells = []
            for s in steps:
                r = throughput_rows.get((s, size))
                cells.append(f"{r['seconds'] / r['tokens'] * 1e9:.1f}" if r else "-")
            e, lx = throughput_rows.get(("expand", size)), throughput_rows.get(("lex", size))
            tokens = (e or lx)["tokens"]
            peak = f"{e['peak_bytes'] / 2**20:.2f} MiB" if e else "-"
            per_token = f"{e['peak_bytes'] / e['tokens']:.0f}" if e else "-"
            ratio = f"{e['seconds'] / lx['seconds']:.2f}" if e and lx else "-"
            lines.append(f"| {size:,} | {tokens:,} | " + " | ".join(cells) + f" | {peak} | {per_token} | {ratio} |")
        lines.append("")
        lines.append("| Figure | Value | Goal | |")
        lines.append("|---|---|---|---|")
        for s in ("parse", "expand", "print"):
            per = [throughput_rows[(s, n)]["seconds"] / throughput_rows[(s, n)]["tokens"] for n in sizes
                   if (s, n) in throughput_rows and n >= 1000]
            if per:
                spread = max(per) / min(per)
                row(f"{s}: time per token, max / min over 1,000 to 1,000,000 tokens", f"{spread:.2f}", "<= 1.5",
                    verdict(spread, 1.5))
        big = max(sizes)
        e, lx = throughput_rows.get(("expand", big)), throughput_rows.get(("lex", big))
        if e and lx:
            ratio = e["seconds"] / lx["seconds"]
            row(f"expand (full parse + expansion) / lex, {big:,} tokens", f"{ratio:.2f}", "<= 3", verdict(ratio, 3))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3, help="runs per compared build (default 3)")
    parser.add_argument("--functions", type=int, default=2000, help="functions in the expansion-cost crates")
    parser.add_argument("--only", choices=["expansion", "cold", "throughput"], action="append",
                        help="measure only these figures (repeatable)")
    args = parser.parse_args()
    only = set(args.only or ["expansion", "cold", "throughput"])

    build_core_tools()
    throughput_rows = throughput(max(args.runs, 3)) if "throughput" in only else None
    expansion = expansion_cost(args.runs, args.functions) if "expansion" in only else None
    cold = cold_build(args.runs) if "cold" in only else None
    print(report(expansion, cold, throughput_rows, args.runs))


if __name__ == "__main__":
    main()
