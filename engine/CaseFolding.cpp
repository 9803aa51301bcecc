// Letter case ignored as names are compared: the fold table of a code page.
#include "CodePage.h"

#include "Utf8.h"

#include <map>
#include <mutex>
#include <optional>

namespace dorvek {

namespace {

// The one character of a single-byte code page's byte in UTF-8; 0 for anything else.
char32_t OnlyCodePoint(std::string_view s) {
    std::size_t i = 0;
    const std::optional<char32_t> c = NextUtf8(s, i);
    return c && i == s.size() ? *c : 0;
}

// Lower case of the letters of the Latin, Greek and Cyrillic code pages.
char32_t SimpleLower(char32_t c) {
    if (c == U'I' || c == 0x130 || c == 0x131) return U'i';
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c == 0x490) return 0x491;
    return c;
}

} // namespace

TCaseFolding::TCaseFolding(int codePage) {
    for (int b = 0; b < 256; ++b) fold_[b] = static_cast<unsigned char>(b);
    for (int b = 'A'; b <= 'Z'; ++b) fold_[b] = static_cast<unsigned char>(b + 0x20);
    if (!IsSingleByteCodePage(codePage)) return; // double-byte: trail bytes must stay as they are
    TCodePageConverter toUtf8(codePage, kCodePageUtf8);
    TCodePageConverter fromUtf8(kCodePageUtf8, codePage);
    for (int b = 0x80; b < 256; ++b) {
        char c = static_cast<char>(b);
        char32_t u = OnlyCodePoint(toUtf8.Convert(std::string_view(&c, 1)));
        char32_t l = SimpleLower(u);
        if (l == u) continue;
        std::string lower;
        AppendUtf8(lower, l);
        std::string back = fromUtf8.Convert(lower);
        if (back.size() == 1 && back != "?") fold_[b] = static_cast<unsigned char>(back[0]);
    }
}

std::shared_ptr<const TCaseFolding> TCaseFolding::For(int codePage) {
    static std::mutex mutex;
    static std::map<int, std::shared_ptr<const TCaseFolding>> foldings;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = foldings[codePage];
    if (!slot) slot = std::make_shared<const TCaseFolding>(codePage);
    return slot;
}

bool TCaseFolding::Equal(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold_[static_cast<unsigned char>(a[i])] != fold_[static_cast<unsigned char>(b[i])]) return false;
    return true;
}

std::string TCaseFolding::Folded(std::string_view text) const {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(fold_[static_cast<unsigned char>(c)]);
    return out;
}

} // namespace dorvek
