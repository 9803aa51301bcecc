#include "JsonText.h"

#include "engine/Utf8.h"

#include <array>
#include <cstring>

namespace dorvek {

namespace {

// Printable ASCII apart from the two that are escaped: written as they are, in runs.
constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x7F; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

char* WriteUtf8(char* out, char32_t c) {
    if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | c >> 6);
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | c >> 12);
        *out++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | c >> 18);
        *out++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
        *out++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    }
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
    return out;
}

// The characters between the quotes; in place in both writers below.
inline __attribute__((always_inline)) char* WriteCharacters(char* out, std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        std::size_t run = i;
        while (run < n && kPlain[static_cast<unsigned char>(text[run])]) ++run;
        std::memcpy(out, text.data() + i, run - i);
        out += run - i;
        i = run;
        if (i == n) break;
        const char32_t c = NextCodePoint(text, i);
        if (c == '"' || c == '\\') {
            *out++ = '\\';
            *out++ = static_cast<char>(c);
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            const char escape[6] = {'\\', 'u', '0', '0', kDigits[c >> 4 & 0xF], kDigits[c & 0xF]};
            std::memcpy(out, escape, 6);
            out += 6;
        } else {
            out = WriteUtf8(out, c);
        }
    }
    return out;
}

} // namespace

char* WriteJsonString(char* out, std::string_view text) {
    *out++ = '"';
    out = WriteCharacters(out, text);
    *out++ = '"';
    return out;
}

char* WriteJsonCharacters(char* out, std::string_view text) { return WriteCharacters(out, text); }

// No well-formed sequence holds a byte that is no continuation byte
// (10xxxxxx) after its lead, so the text is read from such a byte on as it is
// read whole; nor does one of four bytes end past four continuation bytes in
// a row.
std::size_t JsonCut(std::string_view text, std::size_t end) {
    if (end >= text.size()) return text.size();
    for (std::size_t back = 0; back <= 3 && back < end; ++back)
        if ((static_cast<unsigned char>(text[end - back]) & 0xC0) != 0x80) return end - back;
    return end;
}

void AppendJsonString(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out.resize(start + JsonStringRoom(text.size()));
    char* end = WriteJsonString(out.data() + start, text);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string JsonString(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

} // namespace dorvek
