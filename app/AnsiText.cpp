#include "AnsiText.h"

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

QString AnsiToQString(std::string_view message) {
    if (IsUtf8Text(message)) return QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    return QString::fromStdString(AnsiToUtf8(message, kMessageCodePage));
}

std::string QStringToAnsi(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    return Utf8ToAnsi(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), kMessageCodePage);
}

std::string MessageToAnsi(std::string_view text) {
    if (IsUtf8Text(text)) return Utf8ToAnsi(text, kMessageCodePage);
    return std::string(text);
}

} // namespace dorvek
