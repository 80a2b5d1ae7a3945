// Fuzz target of the whole expansion: the input is an argument text and an
// item text separated by the byte 0x1f (no separator: no arguments). The
// expansion never crashes; an output that is not a `compile_error!` prints
// and lexes back to itself, and when the item parses as a function item, so
// does the output.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "lib.h"

namespace {

bool is_compile_error(const qv::TokenStream& out) {
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        const qv::Ident* ident = out[i].ident();
        const qv::Punct* bang = out[i + 1].punct();
        if (ident != nullptr && ident->text == "compile_error" && bang != nullptr && bang->ch == '!') return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qv;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\x1f');
    std::string_view args_text = split == std::string_view::npos ? std::string_view() : input.substr(0, split);
    std::string_view item_text = split == std::string_view::npos ? input : input.substr(split + 1);

    Result<TokenStream> args = lex(args_text);
    Result<TokenStream> item = lex(item_text);
    if (!args.ok() || !item.ok()) return 0;
    bool item_parses = fuzz::parses_as_function_item(item.value());

    TokenStream out = instrument(args.value(), item.value());
    if (is_compile_error(out)) return 0;
    fuzz::check_prints_back(out);
    Result<TokenStream> relexed = lex(to_source(out));
    if (item_parses && !fuzz::parses_as_function_item(relexed.value())) {
        fuzz::fail("the expansion of a function item parses as a function item",
                   "item:   " + std::string(item_text) + "\noutput: " + to_source(out));
    }
    return 0;
}
