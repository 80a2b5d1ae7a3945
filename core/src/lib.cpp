#include "lib.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>
#include <string_view>
#include <vector>

#include "bridge/codec.h"

namespace qv {

TokenStream instrument(TokenStream /*args*/, TokenStream item) {
    return item;
}

}  // namespace qv

namespace {

// Hands `bytes` to the caller in a malloc'd block; false when out of memory.
bool hand_over(std::span<const uint8_t> bytes, uint8_t** out, size_t* out_len) {
    auto* data = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (data == nullptr) return false;
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    *out = data;
    *out_len = bytes.size();
    return true;
}

int32_t fail(std::string_view message, uint8_t** out, size_t* out_len) {
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(message.data()), message.size());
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
    std::free(data);
}
