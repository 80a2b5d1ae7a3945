/*
 * Expands the attribute on token streams and offers that expansion through a C interface on byte
 * buffers. The arguments are parsed once, the item is tried as a complete syntax tree, and only if
 * that fails is it parsed again with its body as raw tokens. Errors in the user's source travel as
 * ordinary output tokens with return code 0, while bad buffers, exceptions and failed allocation
 * give 1.
 */
#include "lib.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>
#include <string_view>
#include <vector>

#include "bridge/codec.h"

#include "attr/argument_record.h"
#include "expand/async_wrapper.h"
#include "expand/function_generator.h"
#include "expand/function_record.h"
#include "syntax/parse_stream.h"
#include "syntax/quote.h"
#include "syntax/tree.h"

namespace qv {

namespace {

// `compile_error!("...")` at the call site, without `;` or a leading path.
TokenStream const_fn_refusal() {
    TokenStream message;
    push_string_literal(message, "the `#[instrument]` attribute may not be used with `const fn`s");
    TokenStream out;
    push_ident(out, "compile_error");
    push_punct(out, "!");
    push_group(out, Delimiter::Parenthesis, std::move(message));
    return out;
}

}  // namespace

FullParseResult expand_full_parse(ArgumentRecord record, TokenStream item) {
    Result<ParsedFunctionItem> parsed = parse_whole<ParsedFunctionItem>(item, parse_function_item);
    if (!parsed.ok()) return std::move(parsed).take_error();
    ParsedFunctionItem function = std::move(parsed).value();
    // The name is taken before function is moved into its raw-body form below.
    std::string name = name_text(function.signature);
    // The refusal is returned as a successful result, so instrument hands it out and does not fall
    // back to the raw-body parse.
    if (function.signature.constness) return const_fn_refusal();
    if (std::optional<AsyncWrapperMatch> match = detect_async_wrapper(function)) {
        return rewrite_async_wrapper(std::move(*match), std::move(record), name);
    }
    RawBodyFunction raw = raw_body_from_parsed(std::move(function));
    return emit_instrumented_function(as_view(raw), std::move(record), name, nullptr);
}

TokenStream expand_raw_body(ArgumentRecord record, TokenStream item) {
    Result<RawBodyFunction> parsed = parse_whole<RawBodyFunction>(item, parse_raw_body_function);
    if (!parsed.ok()) return parsed.error().to_compile_error();
    const RawBodyFunction& function = parsed.value();
    return emit_instrumented_function(as_view(function), std::move(record), name_text(function.signature), nullptr);
}

TokenStream fall_back_to_raw_body(ArgumentRecord record, TokenStream item, SyntaxError /*full_parse_error*/) {
    return expand_raw_body(std::move(record), std::move(item));
}

TokenStream instrument(TokenStream args, TokenStream item) {
    Result<ArgumentRecord> parsed = parse_whole<ArgumentRecord>(args, parse_argument_record);
    if (!parsed.ok()) return parsed.error().to_compile_error();
    ArgumentRecord record = std::move(parsed).value();
    // The full parse consumes its inputs, and emitting rewrites custom field values in the record,
    // so it works on copies. The fallback then starts from the untouched originals.
    TokenStream item_again = item;
    FullParseResult full = expand_full_parse(clone_argument_record(record), std::move(item_again));
    if (full.ok()) return std::move(full).value();
    return fall_back_to_raw_body(std::move(record), std::move(item), std::move(full).take_error());
}

}  // namespace qv

namespace {

// Hands `bytes` to the caller in a malloc'd block; false when out of memory.
bool hand_over(std::span<const uint8_t> bytes, uint8_t** out, size_t* out_len) {
    // malloc(0) may return null, which would look like exhausted memory. Asking for one byte gives
    // empty output a real block with length 0.
    auto* data = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (data == nullptr) return false;
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    *out = data;
    *out_len = bytes.size();
    return true;
}

int32_t fail(std::string_view message, uint8_t** out, size_t* out_len) {
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    // When even the message cannot be allocated, the caller gets code 1 with a null buffer of
    // length 0.
    if (!hand_over(bytes, out, out_len)) {
        *out = nullptr;
        *out_len = 0;
    }
    return 1;
}

}  // namespace

extern "C" int32_t quorvel_core_expand(const uint8_t* args, size_t args_len, const uint8_t* item,
                                       size_t item_len, uint8_t** out, size_t* out_len) {
    if (out == nullptr || out_len == nullptr) return 1;
    *out = nullptr;
    *out_len = 0;
    try {
        // A null pointer with length 0 is accepted as an empty buffer.
        if ((args == nullptr && args_len != 0) || (item == nullptr && item_len != 0)) {
            return fail("null token buffer", out, out_len);
        }
        qv::TokenStream args_tokens = qv::decode_tokens(std::span(args, args_len));
        qv::TokenStream item_tokens = qv::decode_tokens(std::span(item, item_len));
        qv::TokenStream result = qv::instrument(std::move(args_tokens), std::move(item_tokens));
        std::vector<uint8_t> encoded = qv::encode_tokens(result);
        if (!hand_over(encoded, out, out_len)) return fail("out of memory", out, out_len);
        return 0;
    } catch (const std::exception& e) {
        return fail(e.what(), out, out_len);
    } catch (...) {
        return fail("unknown internal error", out, out_len);
    }
}

extern "C" void quorvel_core_free(uint8_t* data, size_t /*len*/) {
    // The block came from malloc in hand_over, so it has to go back through free here and not
    // through the Rust allocator. The length is not needed, and null is allowed.
    std::free(data);
}
