#include "engine/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace dorvek {
namespace {

TEST(Utf8, WellFormedSequencesReadAndWriteBack) {
    struct Case {
        const char* bytes;
        char32_t codePoint;
    };
    const Case cases[] = {
        {"A", 0x41},
        {"\x7F", 0x7F},
        {"\xC2\x80", 0x80},             // the smallest two-byte form
        {"\xC3\xA7", 0xE7},             // ç
        {"\xDF\xBF", 0x7FF},
        {"\xE0\xA0\x80", 0x800},        // the smallest three-byte form
        {"\xE2\x82\xAC", 0x20AC},       // €
        {"\xED\x9F\xBF", 0xD7FF},       // just below the surrogates
        {"\xEE\x80\x80", 0xE000},       // just above them
        {"\xEF\xBF\xBD", 0xFFFD},
        {"\xF0\x90\x80\x80", 0x10000},  // the smallest four-byte form
        {"\xF0\x9F\x98\x80", 0x1F600},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF}, // the largest
    };
    for (const Case& c : cases) {
        const std::string text = std::string("ab") + c.bytes + "z";
        std::size_t i = 2;
        EXPECT_EQ(NextUtf8(text, i), c.codePoint) << c.bytes;
        EXPECT_EQ(i, text.size() - 1) << c.bytes;
        std::string written;
        AppendUtf8(written, c.codePoint);
        EXPECT_EQ(written, c.bytes);
    }
}

TEST(Utf8, IllFormedSequencesAreRefusedWhereTheyStand) {
    const char* cases[] = {
        "\x80",             // a continuation byte alone
        "\xBF",
        "\xC0\x80",         // NUL in two bytes
        "\xC1\xBF",         // 0x7F in two bytes
        "\xE0\x80\x80",     // NUL in three bytes
        "\xE0\x9F\xBF",     // 0x7FF in three bytes
        "\xF0\x80\x80\x80", // NUL in four bytes
        "\xF0\x8F\xBF\xBF", // 0xFFFF in four bytes
        "\xED\xA0\x80",     // U+D800, a surrogate
        "\xED\xBF\xBF",     // U+DFFF
        "\xF4\x90\x80\x80", // 0x110000, above the last code point
        "\xF5\x80\x80\x80",
        "\xFE",
        "\xFF",
        "\xC3",             // cut off
        "\xE2\x82",
        "\xF0\x9F\x98",
        "\xC3" "A",         // a continuation missing
        "\xE2\x82" "A",
        "\xF0\x9F" "A" "\x80",
    };
    for (const char* c : cases) {
        const std::string text = c;
        std::size_t i = 0;
        EXPECT_EQ(NextUtf8(text, i), std::nullopt) << testing::PrintToString(text);
        EXPECT_EQ(i, 0u) << testing::PrintToString(text);
    }
    std::size_t end = 1;
    EXPECT_EQ(NextUtf8("a", end), std::nullopt);
    EXPECT_EQ(end, 1u);
}

} // namespace
} // namespace dorvek
