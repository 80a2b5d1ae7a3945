// Writes out the expansion of `#[instrument(ARGS)]` on items as Rust source,
// so that a crate can carry the macro's output with no macro in it.
//
// Input (stdin): records separated by the byte 0x1e; in each record the
// argument text and the item text are separated by the byte 0x1f.
// Output (stdout): the printed expansion of each record, each followed by the
// byte 0x1e. A text that does not lex is reported on stderr and fails the run.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "lib.h"
#include "syntax/lexer.h"
#include "syntax/printer.h"

namespace {

bool lex_into(std::string_view text, std::string_view what, size_t record, qv::TokenStream& out) {
    qv::Result<qv::TokenStream> tokens = qv::lex(text);
    if (!tokens.ok()) {
        std::cerr << "record " << record << ": the " << what << " do not lex: " << tokens.error().message()
                  << " (line " << tokens.error().span().line << ")\n";
        return false;
    }
    out = std::move(tokens).value();
    return true;
}

}  // namespace

int main() {
    std::string input(std::istreambuf_iterator<char>(std::cin), {});
    std::string_view rest = input;
    size_t record = 0;
    while (!rest.empty()) {
        size_t end = rest.find('\x1e');
        std::string_view text = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) continue;
        size_t split = text.find('\x1f');
        if (split == std::string_view::npos) {
            std::cerr << "record " << record << ": no 0x1f between the arguments and the item\n";
            return 1;
        }
        qv::TokenStream args, item;
        if (!lex_into(text.substr(0, split), "arguments", record, args)) return 1;
        if (!lex_into(text.substr(split + 1), "item", record, item)) return 1;
        std::string source = qv::to_source(qv::instrument(std::move(args), std::move(item)));
        std::fwrite(source.data(), 1, source.size(), stdout);
        std::fputc('\x1e', stdout);
        ++record;
    }
    return 0;
}
