#!/usr/bin/env python3
"""Writes the expansion-cost workspace: the same functions three times over.

- `instrumented`: every function under `#[instrument(...)]` of quorvel-macros;
- `written_out`: the expansion of each of them written out as source by the
  core itself (`expand_tool`), with no macro in the crate;
- `passthrough`: the same attributes, but from a proc macro that returns its
  input (`passthrough_macro`), the floor of the compiler's macro interface.

Functions come in five shapes (free sync generic, free async, `&self`
method, `&mut self` async method, consuming `self` generic method), each with
five parameters and a body of 20 to 50 statements; a third of them carry
`err`, `ret` or `fields(...)`. The text is deterministic for a given count.

Usage: gen_crates.py OUT_DIR EXPAND_TOOL REPO_ROOT [FUNCTIONS]
"""

import os
import random
import subprocess
import sys

MODULE_SIZE = 100

# Statement templates; {k} is a per-statement number.
STATEMENTS = [
    "let v{k} = acc.wrapping_mul({k}).wrapping_add(b.len() as u64);",
    "if acc > {k} {{ acc = acc.wrapping_sub({k}); }} else {{ acc += 1; }}",
    "for x in &c {{ if u64::from(*x) > {k} {{ acc = acc.wrapping_add(u64::from(*x)); }} }}",
    "let add{k} = |x: u64| x.wrapping_add({k}); acc = add{k}(acc);",
    "match d {{ Some(n) if n > {k} => acc = acc.wrapping_add(n), Some(_) => acc ^= {k}, None => acc = acc.rotate_left(3), }}",
    "for j in 0..({k} % 7) {{ acc = acc.wrapping_add(j); }}",
    "let t{k} = e.clone();",
    "acc = acc.wrapping_add(weigh(&e, {k}));",
    "let s{k} = format!(\"{{}}-{{}}\", b, acc);",
    "acc = acc.checked_add({k}).unwrap_or(acc);",
    "let mut q{k} = Vec::with_capacity(4); q{k}.push(acc); q{k}.push({k});",
    "acc = acc.max(q_len(&c) + {k});",
    "while acc > 1_000_000 {{ acc /= 3; }}",
]

# Arguments of the third of the functions that record more than the span.
RICH_ARGS = [
    "err",
    "ret",
    "fields(request = {i}, user = %b)",
    "err, fields(attempt = 1)",
    "level = \"debug\", ret",
    "skip(c), fields(size = c.len()), err",
]
PLAIN_ARGS = ["", "skip(c)", "level = \"trace\"", "name = \"step_{i}\"", "skip(e)"]

SHAPES = ["free", "free_async", "method_ref", "method_mut_async", "method_owned"]


def function(i, rng):
    """(shape, attribute arguments, item text) of function number `i`."""
    shape = SHAPES[i % len(SHAPES)]
    rich = i % 3 == 0
    args = (RICH_ARGS[(i // 3) % len(RICH_ARGS)] if rich else PLAIN_ARGS[i % len(PLAIN_ARGS)]).format(i=i)
    returns_result = rich and "err" in args or (not rich and i % 4 == 1)

    asyncness = "async " if shape in ("free_async", "method_mut_async") else ""
    receiver = {"method_ref": "&self, ", "method_mut_async": "&mut self, ", "method_owned": "self, "}.get(shape, "")
    generic = "<T: Debug + Clone>" if shape in ("free", "method_owned", "free_async") else ""
    etype = "T" if generic else "Vec<i32>"
    params = f"{receiver}a: u64, b: &str, c: Vec<u32>, d: Option<u64>, e: {etype}"
    ret = "Result<u64, String>" if returns_result else "u64"

    first = "let mut acc: u64 = a ^ self.base;" if receiver else "let mut acc: u64 = a;"
    lines = [first]
    for n in range(rng.randint(20, 50) - 1):
        lines.append(STATEMENTS[rng.randrange(len(STATEMENTS))].format(k=n + 1 + i % 13))
    if returns_result:
        lines.append(f"if acc == u64::MAX {{ return Err(format!(\"overflow in f{i}\")); }}")
        lines.append("Ok(acc)")
    else:
        lines.append("acc")
    body = "\n        ".join(lines)
    item = f"pub {asyncness}fn f{i}{generic}({params}) -> {ret} {{\n        {body}\n    }}"
    return shape, args, item


def module_text(functions, attribute_of, use_line):
    free = [f for f in functions if not f[0].startswith("method")]
    methods = [f for f in functions if f[0].startswith("method")]
    out = ["    use super::*;"]
    if use_line:
        out.append(f"    {use_line}")
    for f in free:
        out.append(attribute_of(f))
    out.append("    impl Store {")
    for f in methods:
        out.append("    " + attribute_of(f).replace("\n", "\n    "))
    out.append("    }")
    return "\n".join(out)


PRELUDE = """#![allow(unused, clippy::all)]
use std::fmt::Debug;

#[derive(Debug, Clone)]
pub struct Store {
    base: u64,
}

fn weigh<X: Debug>(x: &X, k: u64) -> u64 {
    k
}

fn q_len(c: &[u32]) -> u64 {
    c.len() as u64
}
"""


def crate_text(functions, attribute_of, use_line):
    out = [PRELUDE]
    for m in range(0, len(functions), MODULE_SIZE):
        out.append(f"pub mod m{m // MODULE_SIZE} {{")
        out.append(module_text(functions[m:m + MODULE_SIZE], attribute_of, use_line))
        out.append("}\n")
    return "\n".join(out)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # Unchanged files keep their time stamps, so cargo keeps what it built.
    if os.path.exists(path) and open(path).read() == text:
        return
    with open(path, "w") as f:
        f.write(text)


def manifest(name, deps, proc_macro=False):
    lib = "\n[lib]\nproc-macro = true\n" if proc_macro else ""
    dep_lines = "\n".join(deps)
    return f"""[package]
name = "{name}"
version = "0.1.0"
edition = "2021"
publish = false
{lib}
[dependencies]
{dep_lines}
"""


def generate(out_dir, expand_tool, repo_root, count=2000):
    rng = random.Random(7)
    functions = [function(i, rng) for i in range(count)]

    records = "\x1e".join(f"{args}\x1f{item}" for _, args, item in functions)
    result = subprocess.run([expand_tool], input=records.encode(), capture_output=True, check=False)
    if result.returncode != 0:
        sys.exit(f"expand_tool failed:\n{result.stderr.decode()}")
    expansions = result.stdout.decode().split("\x1e")[:-1]
    if len(expansions) != count:
        sys.exit(f"expand_tool wrote {len(expansions)} expansions for {count} functions")
    written = {item: text for (_, _, item), text in zip(functions, expansions)}

    def attributed(f):
        _, args, item = f
        attribute = f"#[instrument({args})]" if args else "#[instrument]"
        return f"    {attribute}\n    {item}"

    runtime = f'quorvel = {{ path = "{repo_root}/testing/quorvel" }}'
    macros = f'quorvel-macros = {{ path = "{repo_root}/macros" }}'
    write(os.path.join(out_dir, "Cargo.toml"), """[workspace]
members = ["instrumented", "written_out", "passthrough", "passthrough_macro"]
resolver = "2"

# As in the project's own workspace.
[profile.dev.package.quorvel-macros]
debug = 0
""")
    write(os.path.join(out_dir, "passthrough_macro/Cargo.toml"), manifest("passthrough_macro", [], proc_macro=True))
    write(os.path.join(out_dir, "passthrough_macro/src/lib.rs"), """extern crate proc_macro;
use proc_macro::TokenStream;

#[proc_macro_attribute]
pub fn instrument(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}
""")
    write(os.path.join(out_dir, "instrumented/Cargo.toml"), manifest("instrumented", [runtime, macros]))
    write(os.path.join(out_dir, "instrumented/src/lib.rs"),
          crate_text(functions, attributed, "use quorvel_macros::instrument;"))
    write(os.path.join(out_dir, "passthrough/Cargo.toml"),
          manifest("passthrough", [runtime, 'passthrough_macro = { path = "../passthrough_macro" }']))
    write(os.path.join(out_dir, "passthrough/src/lib.rs"),
          crate_text(functions, attributed, "use passthrough_macro::instrument;"))
    write(os.path.join(out_dir, "written_out/Cargo.toml"), manifest("written_out", [runtime]))
    write(os.path.join(out_dir, "written_out/src/lib.rs"),
          crate_text(functions, lambda f: "    " + written[f[2]], None))


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    generate(sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3]), int(sys.argv[4]) if len(sys.argv) == 5 else 2000)
