#include "JsonText.h"

#include "Utf8Text.h"

namespace dorvek {

namespace {

// Printable ASCII apart from the two that are escaped: written as they are, in runs.
constexpr bool Plain(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }

void AppendEscape(std::string& out, char32_t c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const char escape[6] = {'\\', 'u', '0', '0', kDigits[c >> 4 & 0xF], kDigits[c & 0xF]};
    out.append(escape, 6);
}

} // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        std::size_t run = i;
        while (run < n && Plain(static_cast<unsigned char>(text[run]))) ++run;
        out.append(text.data() + i, run - i);
        i = run;
        if (i == n) break;
        const char32_t c = NextCodePoint(text, i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            AppendEscape(out, c);
        } else {
            AppendUtf8(out, c);
        }
    }
    out += '"';
}

std::string JsonString(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

} // namespace dorvek
