#pragma once
// Binary values as text, worked out by the tests themselves (not by the
// program's writers) for the expected bytes of an output.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dorvek::test {

// Two lowercase digits a byte.
inline std::string HexOf(std::string_view bytes) {
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (unsigned char c : bytes) {
        hex += "0123456789abcdef"[c >> 4];
        hex += "0123456789abcdef"[c & 15];
    }
    return hex;
}

// RFC 4648: each 3 bytes as 4 characters, "=" for what the last group lacks.
inline std::string Base64Of(std::string_view bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        const std::size_t have = std::min<std::size_t>(3, bytes.size() - i);
        for (std::size_t k = 0; k < 4; ++k) text += k <= have ? kAlphabet[v >> (18 - 6 * k) & 63] : '=';
    }
    return text;
}

} // namespace dorvek::test
