#include "MessageText.h"

#include "engine/CodePage.h"

namespace dorvek {

namespace {

// The program's messages are Turkish: code page 1254, whatever the machine's.
constexpr int kMessageCodePage = 1254;

// Valid UTF-8 with at least one character beyond ASCII.
bool IsUtf8Text(std::string_view s) {
    bool wide = false;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : (c >= 0xE0 && c <= 0xEF ? 3 : (c >= 0xF0 && c <= 0xF4 ? 4 : 0));
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        wide = true;
        i += n;
    }
    return wide;
}

} // namespace

std::string MessageToUtf8(std::string_view text) {
    if (IsUtf8Text(text)) return std::string(text);
    return AnsiToUtf8(text, kMessageCodePage);
}

QString MessageToQString(std::string_view message) { return QString::fromStdString(MessageToUtf8(message)); }

} // namespace dorvek
