// Fuzz target of the syntax layer: the input is Rust source text. Lexing
// never crashes; lexed tokens print and lex back to themselves; every
// whole-input parse that succeeds prints back exactly the tokens it read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qv;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Result<TokenStream> tokens = lex(text);
    if (!tokens.ok()) {
        // The error renders, whatever it says.
        (void)tokens.error().to_compile_error();
        return 0;
    }
    const TokenStream& t = tokens.value();
    fuzz::check_prints_back(t);

    fuzz::parses_as_function_item(t);
    fuzz::parses_and_prints_back<ParsedFile>(t, [](ParseStream& s) { return parse_file(s); },
                                             "a file prints back its tokens");
    fuzz::parses_and_prints_back<ParsedExpression>(t, [](ParseStream& s) { return parse_expression(s); },
                                                   "an expression prints back its tokens");
    fuzz::parses_and_prints_back<ParsedType>(t, [](ParseStream& s) { return parse_type(s); },
                                             "a type prints back its tokens");
    fuzz::parses_and_prints_back<ParsedPattern>(t, [](ParseStream& s) { return parse_pattern(s); },
                                                "a pattern prints back its tokens");
    return 0;
}
