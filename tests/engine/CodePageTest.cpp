#include "engine/CodePage.h"
#include "engine/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace dorvek {
namespace {

TEST(CodePage, AnsiCodePageFollowsTheLocaleLanguage) {
    struct Case {
        const char* locale;
        int codePage;
    };
    const Case cases[] = {
        {"tr_TR.UTF-8", 1254}, {"tr", 1254},          {"en_US.UTF-8", 1252}, {"de_DE@euro", 1252},
        {"fr_FR", 1252},       {"C", 1252},           {"C.UTF-8", 1252},     {"POSIX", 1252},
        {"", 1252},            {"pl_PL.ISO-8859-2", 1250}, {"cs_CZ", 1250},   {"ru_RU.KOI8-R", 1251},
        {"uk_UA", 1251},       {"el_GR", 1253},       {"he_IL", 1255},       {"ar_EG", 1256},
        {"lt_LT", 1257},       {"vi_VN", 1258},       {"th_TH", 874},        {"ja_JP.eucJP", 932},
        {"zh_CN.GB18030", 936}, {"zh_SG", 936},       {"ko_KR", 949},        {"zh_TW.Big5", 950},
        {"zh_HK", 950},
    };
    for (const Case& c : cases) EXPECT_EQ(AnsiCodePageForLocale(c.locale), c.codePage) << c.locale;
}

TEST(CodePage, OemCodePageOfTheLocale) {
    struct Case {
        const char* locale;
        int codePage;
    };
    const Case cases[] = {{"tr_TR.UTF-8", 857}, {"en_US.UTF-8", 437}, {"C", 437},    {"POSIX", 437},
                          {"de_DE", 850},       {"ca_ES", 850},       {"pl_PL", 852}, {"ru_RU", 866},
                          {"el_GR", 737},       {"ja_JP", 932}};
    for (const Case& c : cases) EXPECT_EQ(OemCodePageForLocale(c.locale), c.codePage) << c.locale;
}

TEST(CodePage, AnsiCodePageReadsLcAllThenLcCtypeThenLang) {
    setenv("LC_ALL", "", 1);
    setenv("LC_CTYPE", "tr_TR.UTF-8", 1);
    setenv("LANG", "ru_RU.UTF-8", 1);
    EXPECT_EQ(AnsiCodePage(), 1254);
    setenv("LC_ALL", "el_GR", 1);
    EXPECT_EQ(AnsiCodePage(), 1253);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    EXPECT_EQ(AnsiCodePage(), 1251);
    unsetenv("LANG");
    EXPECT_EQ(AnsiCodePage(), 1252);
}

TEST(CodePage, Converts) {
    struct Case {
        std::string text;
        int from;
        int to;
        std::string expected;
    };
    const Case cases[] = {
        // Turkish letters between DOS Turkish, Windows Turkish and UTF-8.
        {"\x9F\x8D\x98\xA7", 857, 1254, "\xFE\xFD\xDD\xF0"},
        {"\xC5\x9F\xC4\xB1\xC4\xB0\xC4\x9F", kCodePageUtf8, 1254, "\xFE\xFD\xDD\xF0"},
        {"\xFE\xFD\xDD\xF0", 1254, kCodePageUtf8, "\xC5\x9F\xC4\xB1\xC4\xB0\xC4\x9F"},
        // HP Roman-8 and DOS US read the same bytes differently.
        {"\xEB\xF8\xBE\xF4", kCodePageRoman8, kCodePageUtf8, "\xC5\xA0\xC2\xBD\xC6\x92\xC2\xB6"},
        {"\xEB", 437, kCodePageUtf8, "\xCE\xB4"},
        // The target lacks the character.
        {"a\xC5\x9F" "b", kCodePageUtf8, 1252, "a?b"},
        {"\xFE", 1254, 1252, "?"},
        {"\xD6\xD0" "A", 936, 1254, "?A"},
        // Bytes that are not valid in the source.
        {"a\x81" "b", 1252, kCodePageUtf8, "a?b"},
        {"a\xFF" "b", kCodePageUtf8, 1254, "a?b"},
        {"A\xD6", 936, 1252, "A?"},
        // Double-byte to UTF-8, and plain ASCII untouched.
        {"\xD6\xD0", 936, kCodePageUtf8, "\xE4\xB8\xAD"},
        {"Mari 100", 936, 1254, "Mari 100"},
        {"", 1252, 1254, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertCodePage(c.text, c.from, c.to), c.expected) << c.from << " -> " << c.to << ": " << c.text;
    EXPECT_EQ(Utf8ToAnsi("\xC3\x96z", 1254), "\xD6z");
    EXPECT_EQ(AnsiToUtf8("\xD6z", 1254), "\xC3\x96z");
}

TEST(CodePage, ConverterReusesItsTableAndBuffer) {
    TCodePageConverter converter(850, 1254);
    std::string out;
    converter.Convert("\x81\x94", out); // u and o with diaeresis
    EXPECT_EQ(out, "\xFC\xF6");
    converter.Convert("x", out);
    EXPECT_EQ(out, "x");
}

TEST(CodePage, UnknownCodePageRaises) {
    EXPECT_THROW(ConvertCodePage("a", 12345, 1252), EDatabaseError);
    EXPECT_THROW(ConvertCodePage("a", 1252, 12345), EDatabaseError);
}

TEST(CodePage, CaseFoldingOfEachCodePagesLetters) {
    struct Case {
        int codePage;
        unsigned char byte, folded;
    };
    const Case cases[] = {
        {1254, 0xC7, 0xE7}, // Ç ç
        {1254, 0xD0, 0xF0}, // Ğ ğ
        {1254, 0xDE, 0xFE}, // Ş ş
        {1254, 0xDD, 'i'},  // İ
        {1254, 0xFD, 'i'},  // ı
        {1254, 'I', 'i'},
        {1254, 0xE7, 0xE7}, // ç is lower case already
        {1252, 0xD7, 0xD7}, // × is no letter
        {1251, 0xC0, 0xE0}, // А а
        {1251, 0xA8, 0xB8}, // Ё ё
        {1253, 0xC1, 0xE1}, // Α α
        {1253, 0xA2, 0xDC}, // Ά ά
        {437, 0x80, 0x87},  // Ç ç
        {437, 0x8E, 0x84},  // Ä ä
        {932, 'A', 'a'},
        {932, 0x82, 0x82},  // a lead byte of a double-byte code page stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCaseFolding::For(c.codePage)->Fold(c.byte), c.folded) << c.codePage << " " << int(c.byte);
}

} // namespace
} // namespace dorvek
