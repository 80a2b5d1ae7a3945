// Corpus test: real Rust code that nobody here wrote. Every `.rs` file of the
// rust-src package (its library/ and compiler/ trees) and of the crates in
// Debian's cargo registry that async-trait brings is lexed and parsed as a
// file, and must print back its own tokens. Every function item with a body,
// at any depth, is printed, parsed again from its own tokens as a function
// item, and printed back: the tokens must be identical (spans aside).
//
// Failures are allowed only in the files listed in the expectations file
// (unstable or removed syntax). Bars: every function item of the registry
// crates; at least 99.5% of the function items of rust-src.
//
// Usage: corpus_test [--expected FILE] [--report FILE] [--threads N]
// Exits 77 (skipped) when the package directories are absent.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/tree.h"

namespace fs = std::filesystem;
using namespace qv;

namespace {

// main returns this only when find_trees comes back empty. It differs from 0 and 1, the results of
// a finished run, so a harness can tell "nothing to test" from a pass or a failure.
constexpr int kSkipped = 77;

struct Tree {
    std::string name;  // "rust-src" or "registry"
    fs::path root;     // paths are reported relative to it
    std::vector<fs::path> dirs;
};

struct SourceFile {
    // Index into the vector that find_trees returned. main also uses it to pick the Counts slot,
    // so that vector must keep its order once the files are listed.
    size_t tree;
    fs::path path;
    std::string relative;
};

struct Failure {
    std::string relative;  // file path relative to its tree's root
    std::string what;      // "file" or the function's name
    std::string message;
    // Both stay 0 when the failure has no position, as when a printed file differs from its tokens
    // as a whole.
    uint32_t line = 0;
    uint32_t column = 0;
};

// Tallies for one tree. files_parsed grows only after a file has also printed back correctly, so
// files - files_parsed is the number of failed files. Functions are counted only in files that got
// that far; a file that fails earlier adds nothing to functions and so leaves the percentage
// alone.
struct Counts {
    size_t files = 0, files_parsed = 0, functions = 0, functions_ok = 0, tokens = 0, bytes = 0;
    void add(const Counts& o) {
        files += o.files;
        files_parsed += o.files_parsed;
        functions += o.functions;
        functions_ok += o.functions_ok;
        tokens += o.tokens;
        bytes += o.bytes;
    }
};

// Looks for the two package directories, each of which an environment variable can move. The
// result holds at most one rust-src tree, followed by at most one registry tree; a tree with
// nothing to scan is left out, so an empty result means that there is nothing to test.
std::vector<Tree> find_trees() {
    std::vector<Tree> trees;
    std::error_code ec;
    fs::path src = "/usr/src";
    if (const char* env = std::getenv("QV_RUST_SRC")) src = env;
    if (fs::is_directory(src, ec)) {
        std::vector<fs::path> roots;
        // The directory itself may be an unpacked source tree, which is what QV_RUST_SRC can point
        // at directly.
        if (fs::is_directory(src / "library", ec)) roots.push_back(src);
        for (const auto& e : fs::directory_iterator(src, ec)) {
            // rfind with position 0 is a prefix test. Requiring a library/ directory drops entries
            // that merely share the prefix.
            if (e.path().filename().string().rfind("rustc-", 0) == 0 && fs::is_directory(e.path() / "library", ec))
                roots.push_back(e.path());
        }
        // Only the last root in path order is used, so sources installed side by side are not
        // scanned twice. A parent sorts before its children: with both /usr/src and
        // /usr/src/rustc-X qualifying, the child is taken.
        std::sort(roots.begin(), roots.end());
        if (!roots.empty()) {
            const fs::path& root = roots.back();
            // compiler/ is not checked here; list_files passes over a directory that does not
            // exist.
            trees.push_back(Tree{"rust-src", root, {root / "library", root / "compiler"}});
        }
    }
    fs::path registry = "/usr/share/cargo/registry";
    if (const char* env = std::getenv("QV_CARGO_REGISTRY")) registry = env;
    if (fs::is_directory(registry, ec)) {
        Tree t{"registry", registry, {}};
        for (const auto& e : fs::directory_iterator(registry, ec)) {
            std::string name = e.path().filename().string();
            for (const char* crate : {"async-trait-", "syn-", "quote-", "proc-macro2-", "unicode-ident-"}) {
                // A digit must follow the prefix, so that "syn-2.0.1" is taken for "syn-" and
                // "syn-mid-0.1" is not. The size test keeps the index inside the name, and the
                // cast is needed because isdigit is undefined for negative char values. None of
                // the prefixes begins another, so a directory is added at most once.
                if (name.rfind(crate, 0) == 0 && name.size() > std::string(crate).size() &&
                    std::isdigit(static_cast<unsigned char>(name[std::string(crate).size()])))
                    t.dirs.push_back(e.path());
            }
        }
        std::sort(t.dirs.begin(), t.dirs.end());
        if (!t.dirs.empty()) trees.push_back(std::move(t));
    }
    return trees;
}

// Gathers the .rs files below each tree's directories, tagging each one with its tree's index and
// its path relative to that tree's root. The relative path is the key that the expectations file
// is matched against.
std::vector<SourceFile> list_files(const std::vector<Tree>& trees) {
    std::vector<SourceFile> files;
    for (size_t i = 0; i < trees.size(); ++i) {
        for (const fs::path& dir : trees[i].dirs) {
            std::error_code ec;
            if (!fs::is_directory(dir, ec)) continue;
            for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
                 it != fs::recursive_directory_iterator(); it.increment(ec)) {
                // An error while advancing ends the walk of this directory only; the files found
                // so far are kept and the next directory is still visited.
                if (ec) break;
                if (it->is_regular_file(ec) && it->path().extension() == ".rs") {
                    files.push_back(SourceFile{i, it->path(), fs::relative(it->path(), trees[i].root).string()});
                }
            }
        }
    }
    // Directory iteration has no defined order, so sorting makes the list the same on each run.
    // The tree index travels inside the record and is not disturbed.
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return files;
}

// Collects every function item with a body, at any depth.
class FunctionCollector : public VisitorMut {
public:
    // These point into the parsed file being walked, so that file must outlive the collector and
    // stay unmodified while they are in use.
    std::vector<const ParsedFunctionItem*> functions;
    void visit_item(ParsedItem& item) override {
        if (const auto* f = std::get_if<ParsedFunctionItem>(&item.kind)) functions.push_back(f);
        // Descending after the item is recorded is what finds functions nested in other items and
        // in function bodies. Without this call an override of visit_item would stop at the
        // outermost level.
        walk_item(*this, item);
    }
};

// Counts a group as one token and adds the tokens inside it: `f(a)` gives 3, for `f`, the group
// and `a`. The explicit stack replaces recursion, so deeply nested input does not use up the call
// stack.
size_t count_tokens(const TokenStream& s) {
    size_t n = 0;
    std::vector<const TokenStream*> stack{&s};
    while (!stack.empty()) {
        const TokenStream* t = stack.back();
        stack.pop_back();
        for (const TokenTree& tt : *t) {
            ++n;
            if (const Group* g = tt.group()) stack.push_back(&g->stream);
        }
    }
    return n;
}

// Takes one file through lexing, parsing, printing and then the check of its functions. A failure
// in the file stages records one entry and returns, since the later stages need the earlier
// result. It writes only to the counts and failures passed in, without locking, so each thread
// must pass its own.
void check_file(const SourceFile& file, Counts& counts, std::vector<Failure>& failures) {
    std::ifstream in(file.path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    ++counts.files;
    counts.bytes += text.size();
    Result<TokenStream> tokens = lex(text);
    if (!tokens.ok()) {
        failures.push_back({file.relative, "file", "lex: " + tokens.error().message(), tokens.error().span().line,
                            tokens.error().span().column});
        return;
    }
    counts.tokens += count_tokens(tokens.value());
    Result<ParsedFile> parsed = parse_whole<ParsedFile>(tokens.value(), [](ParseStream& s) { return parse_file(s); });
    if (!parsed.ok()) {
        failures.push_back({file.relative, "file", parsed.error().message(), parsed.error().span().line,
                            parsed.error().span().column});
        return;
    }
    // A parse can succeed and still drop or reorder something; comparing the printed tokens with
    // the lexed ones catches that. Spans are left out of the comparison.
    if (!equal_ignoring_spans(to_tokens(parsed.value()), tokens.value())) {
        failures.push_back({file.relative, "file", "printed file differs from its tokens", 0, 0});
        return;
    }
    ++counts.files_parsed;
    FunctionCollector collector;
    walk_file(collector, parsed.value());
    for (const ParsedFunctionItem* f : collector.functions) {
        ++counts.functions;
        // The printed form is both the input of the second parse and the reference for the second
        // print, so this round tests the function parser on its own output.
        TokenStream printed = to_tokens(*f);
        Result<ParsedFunctionItem> again =
            parse_whole<ParsedFunctionItem>(printed, [](ParseStream& s) { return parse_function_item(s); });
        // A mismatch between two token streams carries no position, so it is reported at the `fn`
        // keyword. A parse error has its own span and uses that instead.
        Span at = f->signature.fn_token.span;
        if (!again.ok()) {
            failures.push_back({file.relative, f->signature.ident.text, again.error().message(),
                                again.error().span().line, again.error().span().column});
            // One bad function does not end the file; the remaining ones are still checked and
            // counted.
            continue;
        }
        if (!equal_ignoring_spans(to_tokens(again.value()), printed)) {
            failures.push_back({file.relative, f->signature.ident.text, "reprinted function differs", at.line,
                                at.column});
            continue;
        }
        ++counts.functions_ok;
    }
}

// Expectations: one line per file, `relative/path.rs  reason`; `#` starts a comment.
std::map<std::string, std::string> read_expectations(const std::string& path) {
    // A path that cannot be opened leaves this map empty, and every failure then counts as
    // unexpected. That is also the outcome when --expected is not given.
    std::map<std::string, std::string> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t space = line.find_first_of(" \t");
        // For "library/a.rs  unstable syntax" the file is "library/a.rs" and the reason "unstable
        // syntax". A line without a blank is all file name, because substr with npos runs to the
        // end.
        std::string file = line.substr(0, space);
        std::string reason = space == std::string::npos ? "" : line.substr(line.find_first_not_of(" \t", space));
        // If a file is listed twice, the later reason replaces the earlier one.
        out[file] = reason;
    }
    return out;
}

// The most frequent messages with examples, for whoever works on the parser.
void write_report(const std::string& path, const std::vector<Failure>& failures) {
    std::map<std::string, std::vector<const Failure*>> by_message;
    // Only pointers are grouped, so the failures vector must not change until the report is
    // written. Within a message they keep the vector's order, which main has sorted by path and
    // position.
    for (const Failure& f : failures) by_message[f.message].push_back(&f);
    std::vector<std::pair<std::string, std::vector<const Failure*>>> sorted(by_message.begin(), by_message.end());
    // Largest group first. std::sort is not stable, so messages with equal counts may come out in
    // either order.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    std::ofstream out(path);
    out << "# Corpus failures by message (" << failures.size() << " in all), with up to 5 examples each.\n";
    for (const auto& [message, list] : sorted) {
        out << "\n" << list.size() << "  " << message << "\n";
        for (size_t i = 0; i < list.size() && i < 5; ++i) {
            out << "    " << list[i]->relative << ":" << list[i]->line << ":" << list[i]->column << "  ("
                << list[i]->what << ")\n";
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string expected_path, report_path;
    unsigned threads = 8;
    // Options are read as flag and value pairs. A last flag without a value is not looked at, and
    // an unknown flag is skipped along with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--expected") expected_path = argv[i + 1];
        else if (a == "--report") report_path = argv[i + 1];
        else if (a == "--threads") threads = static_cast<unsigned>(std::max(1, std::atoi(argv[i + 1])));
    }

    std::vector<Tree> trees = find_trees();
    if (trees.empty()) {
        std::cout << "corpus: SKIPPED: neither rust-src (/usr/src/rustc-*) nor the cargo registry "
                     "(/usr/share/cargo/registry) is installed; install rust-src and librust-async-trait-dev\n";
        return kSkipped;
    }
    std::vector<SourceFile> files = list_files(trees);
    std::map<std::string, std::string> expected = read_expectations(expected_path);

    auto start = std::chrono::steady_clock::now();
    // Shared work counter: each fetch_add hands out a different index, so every file is checked
    // exactly once and a thread that drew short files simply takes more.
    std::atomic<size_t> next{0};
    // One row per thread and one column per tree. Threads write only to their own row, which is
    // why no mutex is needed; neither vector may be resized while they run.
    std::vector<std::vector<Counts>> counts(threads, std::vector<Counts>(trees.size()));
    std::vector<std::vector<Failure>> failures(threads);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        // t is captured by value because the loop changes it while earlier threads are running.
        // The other variables are captured by reference and stay alive until the joins below.
        pool.emplace_back([&, t] {
            for (size_t i; (i = next.fetch_add(1)) < files.size();) {
                check_file(files[i], counts[t][files[i].tree], failures[t]);
            }
        });
    }
    // The joins must come before the merge: only after them are the threads' writes complete and
    // visible here.
    for (std::thread& th : pool) th.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::vector<Counts> per_tree(trees.size());
    std::vector<Failure> all;
    for (unsigned t = 0; t < threads; ++t) {
        for (size_t k = 0; k < trees.size(); ++k) per_tree[k].add(counts[t][k]);
        all.insert(all.end(), failures[t].begin(), failures[t].end());
    }

    bool ok = true;
    Counts total;
    for (size_t k = 0; k < trees.size(); ++k) {
        const Counts& c = per_tree[k];
        total.add(c);
        size_t failed = c.functions - c.functions_ok;
        // A tree without functions counts as 100 to avoid dividing zero by zero. With 1000
        // functions, 995 good ones give 99.5 and pass the bar below, while 994 give 99.4 and fail.
        double ratio = c.functions ? 100.0 * double(c.functions_ok) / double(c.functions) : 100.0;
        std::printf("%-9s %s: files %zu (parsed %zu, failed %zu), function items %zu (parsed %zu, failed %zu, %.3f%%)\n",
                    trees[k].name.c_str(), trees[k].root.string().c_str(), c.files, c.files_parsed,
                    c.files - c.files_parsed, c.functions, c.functions_ok, failed, ratio);
        bool registry = trees[k].name == "registry";
        // The expectations file does not soften this: a registry failure fails the run even when
        // its file is listed.
        if (registry && (failed != 0 || c.files != c.files_parsed)) {
            std::printf("FAIL: the registry crates must parse completely\n");
            ok = false;
        }
        if (!registry && ratio < 99.5) {
            std::printf("FAIL: below 99.5%% of the function items of rust-src\n");
            ok = false;
        }
    }
    std::printf("total: %zu files, %zu tokens, %.1f MB in %.2f s (%.2f M tokens/s, %u threads)\n", total.files,
                total.tokens, double(total.bytes) / 1e6, seconds, double(total.tokens) / 1e6 / seconds, threads);

    std::set<std::string> failing_files;
    size_t unexpected = 0;
    // The merged order depends on how the threads shared the files, so sorting by path and
    // position keeps the output comparable between runs.
    std::sort(all.begin(), all.end(), [](const Failure& a, const Failure& b) {
        return std::tie(a.relative, a.line, a.column) < std::tie(b.relative, b.line, b.column);
    });
    for (const Failure& f : all) {
        // Recorded before the expectations are consulted, so that a listed file that does fail is
        // not reported below as fixed.
        failing_files.insert(f.relative);
        if (expected.count(f.relative)) continue;
        ++unexpected;
        std::printf("UNEXPECTED %s:%u:%u (%s): %s\n", f.relative.c_str(), f.line, f.column, f.what.c_str(),
                    f.message.c_str());
    }
    std::set<std::string> scanned;
    for (const SourceFile& f : files) scanned.insert(f.relative);
    for (const auto& [file, reason] : expected) {
        // Listed files that were not scanned are passed over, since another installed package
        // version may lack them. The note does not affect the result.
        if (scanned.count(file) && !failing_files.count(file))
            std::printf("note: %s is listed but no longer fails\n", file.c_str());
    }
    if (unexpected) {
        std::printf("FAIL: %zu failures outside the expectations file\n", unexpected);
        ok = false;
    }
    // The report includes the expected failures too and is written whether or not the run passed.
    if (!report_path.empty()) write_report(report_path, all);
    std::printf("%s\n", ok ? "corpus: OK" : "corpus: FAILED");
    return ok ? 0 : 1;
}
