#pragma once
// UTF-8 read and written one code point at a time. Inline: the texts of a
// workbook's cells go through it character by character.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dorvek {

// The code point of the sequence at text[i], moving i past it. Only
// well-formed UTF-8 is taken: a stray or missing continuation byte, an
// overlong form, a surrogate or a value above U+10FFFF gives nullopt and
// leaves i where it was.
inline std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& i) {
    if (i >= text.size()) return std::nullopt;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    char32_t c = 0, least = 0;
    // C0, C1 and F5..FF never lead a well-formed sequence.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07, least = 0x10000;
    else return std::nullopt;
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        c = c << 6 | (byte(i + k) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    i += length;
    return c;
}

// The same for texts that must come out well-formed where they go (JSON, SQL
// names, a workbook's XML): an ill-formed sequence is one byte and U+FFFD.
inline char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    if (const std::optional<char32_t> c = NextUtf8(text, i)) return *c;
    ++i;
    return 0xFFFD;
}

// Appends c (at most U+10FFFF) in UTF-8.
inline void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text with every ill-formed sequence replaced by U+FFFD.
inline std::string WellFormedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) AppendUtf8(out, NextCodePoint(text, i));
    return out;
}

} // namespace dorvek
