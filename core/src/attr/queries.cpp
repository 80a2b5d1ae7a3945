/*
 * Supplies defaults and rendered code for the parts of an argument record that the generator
 * cannot use directly. Each function only reads its input and returns a fresh value that the
 * caller owns. `warnings_block` joins the results of `warning_block` in record order and wraps
 * them in one outer group.
 */
#include "attr/queries.h"

#include <string>

#include "attr/argument_record.h"
#include "syntax/quote.h"

namespace qv {

VerbosityLevel effective_span_level(const ArgumentRecord& record) {
    if (record.span_level) return clone_verbosity_level(*record.span_level);
    return Info{};
}

TokenStream target_tokens(const ArgumentRecord& record) {
    TokenStream out;
    if (record.span_target) {
        emit_string_or_identifier(*record.span_target, out);
        return out;
    }
    push_ident(out, "module_path");
    push_punct(out, "!");
    push_group(out, Delimiter::Parenthesis, TokenStream());
    return out;
}

TokenStream warnings_block(const ArgumentRecord& record) {
    TokenStream blocks;
    for (const SyntaxError& warning : record.unrecognized_warnings) blocks.append(warning_block(warning));
    TokenStream out;
    push_group(out, Delimiter::Brace, std::move(blocks));
    return out;
}

TokenStream warning_block(const SyntaxError& warning) {
    Span span = warning.span();
    TokenStream note;
    push_string_literal(note, "found unrecognized input, " + warning.message(), span);
    // The outer braces give each constant its own scope, so several warnings can stand side by
    // side although they all declare the same name.
    return quote(
        R"(#[warn(deprecated)] {
            #[deprecated(since = "not actually deprecated", note = #NOTE)]
            const QUORVEL_INSTRUMENT_WARNING: () = ();
            let _ = QUORVEL_INSTRUMENT_WARNING;
        })",
        span, {{"NOTE", &note}});
}

}  // namespace qv
