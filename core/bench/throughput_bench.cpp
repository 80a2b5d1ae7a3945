// Throughput of the core on functions with large bodies: lexing the text,
// the full parse of the function item, the whole expansion, and printing the
// expansion, each per token of the function, with the peak heap use of one
// run. Sizes are body token counts.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include "lib.h"
#include "syntax/lexer.h"
#include "syntax/parse_stream.h"
#include "syntax/printer.h"
#include "syntax/tree.h"

// Heap accounting for the peak-memory counter: every allocation of the
// process goes through these, so that a benchmark can read the highest
// number of live bytes reached while it ran.
namespace heap {
std::atomic<size_t> live{0};
std::atomic<size_t> peak{0};

void* allocate(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    size_t now = live.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
    size_t seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return p;
}

void release(void* p) {
    if (p == nullptr) return;
    live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}
}  // namespace heap

void* operator new(size_t size) { return heap::allocate(size); }
void* operator new[](size_t size) { return heap::allocate(size); }
void operator delete(void* p) noexcept { heap::release(p); }
void operator delete[](void* p) noexcept { heap::release(p); }
void operator delete(void* p, size_t) noexcept { heap::release(p); }
void operator delete[](void* p, size_t) noexcept { heap::release(p); }

namespace {

// Statement shapes of an ordinary function body; `#` stands for a number
// that makes names and constants differ from one statement to the next.
constexpr const char* kStatements[] = {
    "let v# = a.wrapping_add(#) * 3 + b.len() as u32;",
    "if total > # { total += 1; } else { total -= 1; }",
    "let w#: Vec<u64> = c.iter().map(|x| x * 2).filter(|x| *x > #).collect();",
    "match d { Some(n) if n > # => total += n as u32, Some(_) => {} None => return Err(format!(\"none at {}\", #)), }",
    "for k in 0..# { e.push_str(&k.to_string()); }",
    "total = compute::<u32>(total, &[total, #, 7])?;",
};

size_t count_tokens(const qv::TokenStream& stream) {
    size_t n = 0;
    for (const qv::TokenTree& tree : stream) {
        if (const qv::Group* g = tree.group()) {
            n += (g->delimiter == qv::Delimiter::None ? 0 : 2) + count_tokens(g->stream);
        } else {
            ++n;
        }
    }
    return n;
}

size_t count_tokens(std::string_view text) {
    return count_tokens(qv::lex(text).value());
}

std::string with_number(std::string_view shape, size_t number) {
    std::string out;
    for (char c : shape) {
        if (c == '#') {
            out += std::to_string(number);
        } else {
            out += c;
        }
    }
    return out;
}

// A function whose body holds at least `body_tokens` tokens (braces included).
std::string function_text(size_t body_tokens) {
    std::string body = "let mut total = a;";
    const std::string tail = "Ok(total)";
    size_t tokens = 2 + count_tokens(body) + count_tokens(tail);
    size_t shape_tokens[std::size(kStatements)];
    for (size_t i = 0; i < std::size(kStatements); ++i) shape_tokens[i] = count_tokens(with_number(kStatements[i], 1));
    for (size_t i = 0; tokens + shape_tokens[i % std::size(kStatements)] <= body_tokens; ++i) {
        body += '\n';
        body += with_number(kStatements[i % std::size(kStatements)], i + 1);
        tokens += shape_tokens[i % std::size(kStatements)];
    }
    return "fn target<T: Clone>(a: u32, b: &str, c: Vec<u64>, d: Option<i64>, e: &mut String) -> Result<u32, String> {\n" +
           body + "\n" + tail + "\n}\n";
}

constexpr const char* kArguments = "level = \"debug\", err, fields(size = c.len())";

struct Input {
    std::string text;
    qv::TokenStream args;
    qv::TokenStream item;
    size_t tokens = 0;
};

const Input& input_of(size_t body_tokens) {
    // One input per size, built on first use and kept for the process.
    static std::map<size_t, Input> inputs;
    auto it = inputs.find(body_tokens);
    if (it == inputs.end()) {
        Input in;
        in.text = function_text(body_tokens);
        in.args = qv::lex(kArguments).value();
        in.item = qv::lex(in.text).value();
        in.tokens = count_tokens(in.item);
        it = inputs.emplace(body_tokens, std::move(in)).first;
    }
    return it->second;
}

// Runs `step` per iteration and reports tokens and the peak of live heap
// bytes above what was live before the first iteration.
template <class F>
void measure(benchmark::State& state, F&& step) {
    const Input& in = input_of(static_cast<size_t>(state.range(0)));
    size_t base = heap::live.load();
    heap::peak.store(base);
    for (auto _ : state) step(in);
    state.counters["tokens"] = static_cast<double>(in.tokens);
    state.counters["peak_bytes"] = static_cast<double>(heap::peak.load() - base);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in.tokens));
}

void BM_lex(benchmark::State& state) {
    measure(state, [](const Input& in) { benchmark::DoNotOptimize(qv::lex(in.text)); });
}

void BM_parse(benchmark::State& state) {
    measure(state, [](const Input& in) {
        auto parsed = qv::parse_whole<qv::ParsedFunctionItem>(
            in.item, [](qv::ParseStream& s) { return qv::parse_function_item(s); });
        if (!parsed.ok()) std::abort();
        benchmark::DoNotOptimize(parsed);
    });
}

void BM_expand(benchmark::State& state) {
    measure(state, [](const Input& in) { benchmark::DoNotOptimize(qv::instrument(in.args, in.item)); });
}

void BM_print(benchmark::State& state) {
    measure(state, [](const Input& in) {
        static std::map<const Input*, qv::TokenStream> expanded;
        auto it = expanded.find(&in);
        if (it == expanded.end()) it = expanded.emplace(&in, qv::instrument(in.args, in.item)).first;
        benchmark::DoNotOptimize(qv::to_source(it->second));
    });
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int64_t n : {10, 1000, 100000, 1000000}) b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_lex)->Apply(sizes);
BENCHMARK(BM_parse)->Apply(sizes);
BENCHMARK(BM_expand)->Apply(sizes);
BENCHMARK(BM_print)->Apply(sizes);

BENCHMARK_MAIN();
