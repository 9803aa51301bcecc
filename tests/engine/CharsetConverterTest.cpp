// Conversion from a table's code page into a character set given by its iconv
// name, with undefined bytes and lacking characters replaced and counted.

#include "engine/CodePage.h"
#include "engine/Exceptions.h"

#include <gtest/gtest.h>

namespace dorvek {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

TEST(CharsetConverter, ConvertsAndCounts) {
    struct Case {
        const char* what;
        int from;
        const char* to;
        std::string text;
        std::string expected;
        std::uint64_t undefined, unmappable;
    };
    const Case cases[] = {
        {"Turkish letters into UTF-8", 1254, "UTF-8", "\xFE\xFD\xDD\xF0", "\xC5\x9F\xC4\xB1\xC4\xB0\xC4\x9F", 0, 0},
        {"into DOS Turkish", 1254, "IBM857", "\xFE\xFD\xDD\xF0", "\x9F\x8D\x98\xA7", 0, 0},
        {"into DOS Turkish by its other name", 1254, "CP857", "\xFE\xFD\xDD\xF0", "\x9F\x8D\x98\xA7", 0, 0},
        {"into Latin-5", 1254, "ISO-8859-9", "\xFE\xFD\xDD\xF0", "\xFE\xFD\xDD\xF0", 0, 0},
        {"DOS Latin-1 into Windows Turkish", 850, "windows-1254", "\x81\x94", "\xFC\xF6", 0, 0},
        {"the euro sign into UTF-8", 1252, "UTF-8", "\x80", "\xE2\x82\xAC", 0, 0},
        {"DOS Turkish lacks the euro sign", 1252, "CP857", "a\x80" "b", "a?b", 0, 1},
        {"Latin-5 lacks Cyrillic", 1251, "ISO-8859-9", "\xC6\xC6", "??", 0, 2},
        {"undefined bytes of 1252", 1252, "UTF-8", "a\x81\x8D\x8F\x90\x9D" "b",
         "a" + kReplacement + kReplacement + kReplacement + kReplacement + kReplacement + "b", 5, 0},
        {"an undefined byte where the target lacks U+FFFD", 1252, "CP1254", "a\x81", "a?", 1, 0},
        {"ASCII as it is", 1252, "UTF-8", "Mari 100, \"x\"\r\n", "Mari 100, \"x\"\r\n", 0, 0},
        {"double-byte into UTF-8", 936, "UTF-8", "\xD6\xD0" "A", "\xE4\xB8\xAD" "A", 0, 0},
        {"double-byte: an invalid byte", 936, "UTF-8", "a\xFF" "b", "a" + kReplacement + "b", 1, 0},
        {"double-byte: cut short at the end", 936, "UTF-8", "A\xD6", "A" + kReplacement, 1, 0},
        {"double-byte: the target lacks it", 936, "ISO-8859-9", "\xD6\xD0" "A", "?A", 0, 1},
        {"nothing", 1252, "UTF-8", "", "", 0, 0},
    };
    for (const Case& c : cases) {
        TCodePageConverter converter(c.from, c.to);
        EXPECT_EQ(converter.Convert(c.text), c.expected) << c.what;
        EXPECT_EQ(converter.Counts().Undefined, c.undefined) << c.what;
        EXPECT_EQ(converter.Counts().Unmappable, c.unmappable) << c.what;
        EXPECT_EQ(converter.Counts().Any(), c.undefined + c.unmappable > 0) << c.what;
    }
}

// A target given by its number writes "?" for both kinds of loss, and counts them too.
TEST(CharsetConverter, TargetByNumberCounts) {
    struct Case {
        const char* what;
        int from, to;
        std::string text;
        std::string expected;
        std::uint64_t undefined, unmappable;
    };
    const Case cases[] = {
        {"Turkish text read as Western, into Turkish", 1252, 1254, "Al\xFD" "c\xFD", "Al?c?", 0, 2},
        {"an undefined byte of 1252", 1252, 1254, "a\x81" "b", "a?b", 1, 0},
        {"Turkish into DOS Turkish, nothing lost", 1254, 857, "\xFE\xFD\xDD\xF0", "\x9F\x8D\x98\xA7", 0, 0},
        {"DOS Turkish lacks the euro sign", 1252, 857, "\x80\x80", "??", 0, 2},
        {"into UTF-8: several bytes for one", 1251, kCodePageUtf8, "\xC6", "\xD0\x96", 0, 0},
        {"into UTF-8: an undefined byte", 1252, kCodePageUtf8, "a\x81", "a?", 1, 0},
        {"double-byte: the target lacks it", 936, 1254, "\xD6\xD0" "A", "?A", 0, 1},
        {"double-byte: an invalid byte", 936, kCodePageUtf8, "a\xFF" "b", "a?b", 1, 0},
        {"ASCII as it is", 1252, 1254, "Mari 100", "Mari 100", 0, 0},
    };
    for (const Case& c : cases) {
        TCodePageConverter converter(c.from, c.to);
        EXPECT_EQ(converter.Convert(c.text), c.expected) << c.what;
        EXPECT_EQ(converter.Counts().Undefined, c.undefined) << c.what;
        EXPECT_EQ(converter.Counts().Unmappable, c.unmappable) << c.what;
    }
}

TEST(CharsetConverter, CountsAddUpUntilReset) {
    TCodePageConverter converter(1252, "CP857");
    std::string out;
    converter.Convert("\x80\x81", out);
    converter.Convert("\x80x", out);
    EXPECT_EQ(out, "?x");
    EXPECT_EQ(converter.Counts().Undefined, 1u);
    EXPECT_EQ(converter.Counts().Unmappable, 2u);
    converter.ResetCounts();
    EXPECT_FALSE(converter.Counts().Any());
}

TEST(CharsetConverter, TargetsGivenAsCodePagesKeepTheirRules) {
    // An undefined byte is "?" there, not U+FFFD.
    TCodePageConverter converter(1252, kCodePageUtf8);
    EXPECT_EQ(converter.Convert("a\x81" "b\xFE"), "a?b\xC3\xBE");
    EXPECT_EQ(converter.Counts().Undefined, 1u);
    EXPECT_EQ(converter.Counts().Unmappable, 0u);
    EXPECT_EQ(converter.ToCharset(), "UTF-8");
}

TEST(CharsetConverter, WhatItTellsAboutItself) {
    TCodePageConverter utf8(1252, "UTF-8");
    EXPECT_EQ(utf8.ToCharset(), "UTF-8");
    EXPECT_TRUE(utf8.KeepsAscii());
    EXPECT_TRUE(TCodePageConverter(936, "UTF-8").KeepsAscii());
    EXPECT_TRUE(TCodePageConverter(850, "CP1254").KeepsAscii());
    EXPECT_THROW(TCodePageConverter(1252, "NO-SUCH-CHARSET"), EDatabaseError);
    EXPECT_THROW(TCodePageConverter(1252, "UTF-8//IGNORE"), EDatabaseError);
    EXPECT_THROW(TCodePageConverter(12345, "UTF-8"), EDatabaseError);
}

TEST(CharsetConverter, CharsetNames) {
    EXPECT_TRUE(IsKnownCharset("UTF-8"));
    EXPECT_TRUE(IsKnownCharset("utf8"));
    EXPECT_TRUE(IsKnownCharset("ISO-8859-9"));
    EXPECT_TRUE(IsKnownCharset("UTF-16"));
    EXPECT_FALSE(IsKnownCharset(""));
    EXPECT_FALSE(IsKnownCharset("NO-SUCH-CHARSET"));
    EXPECT_FALSE(IsKnownCharset("UTF-8//TRANSLIT"));

    EXPECT_TRUE(CharsetKeepsAscii("UTF-8"));
    EXPECT_TRUE(CharsetKeepsAscii("CP857"));
    EXPECT_TRUE(CharsetKeepsAscii("ISO-8859-9"));
    EXPECT_FALSE(CharsetKeepsAscii("UTF-16"));
    EXPECT_FALSE(CharsetKeepsAscii("UTF-16LE"));
    EXPECT_FALSE(CharsetKeepsAscii("IBM037"));
    EXPECT_FALSE(CharsetKeepsAscii("NO-SUCH-CHARSET"));

    struct Name {
        const char* name;
        int codePage;
    };
    const Name names[] = {
        {"UTF-8", kCodePageUtf8}, {"utf8", kCodePageUtf8}, {"CP65001", kCodePageUtf8}, {"CP1254", 1254},
        {"windows-1254", 1254}, {"IBM857", 857}, {"cp857", 857}, {"CP936", 936}, {"ISO-8859-1", 28591},
{"HP-ROMAN8", kCodePageRoman8}, {"MACINTOSH", 10000}, {"ISO-8859-9", 0},
        {"CP99999", 0}, {"CP12a", 0}, {"CP", 0}, {"", 0},
    };
    for (const Name& n : names) EXPECT_EQ(CodePageOfCharset(n.name), n.codePage) << n.name;
}

// A character's bytes that depend on what came before it (escape sequences
// switching a shift state) are found by what iconv writes, and the known
// families also by name, whether or not this system has them.
TEST(CharsetConverter, CharsetsWithShiftStates) {
    for (const char* stateful : {"ISO-2022-JP", "ISO-2022-JP-2", "ISO-2022-JP-3", "ISO-2022-KR", "ISO-2022-CN",
                                 "ISO-2022-CN-EXT", "CSISO2022JP", "UTF-7", "UTF-7-IMAP", "utf7"}) {
        EXPECT_TRUE(CharsetHasShiftStates(stateful)) << stateful;
        if (IsKnownCharset(stateful)) {
            EXPECT_TRUE(CharsetShiftsState(stateful)) << stateful;
        }
    }
    EXPECT_TRUE(CharsetHasShiftStates("HZ-GB-2312"));
    for (const char* plain : {"UTF-8", "CP1254", "IBM857", "ISO-8859-9", "KOI8-R", "GB18030", "EUC-JP", "SHIFT_JIS",
                              "CP932", "BIG5", "EUC-KR", "EUC-TW"}) {
        EXPECT_FALSE(CharsetHasShiftStates(plain)) << plain;
        EXPECT_FALSE(CharsetShiftsState(plain)) << plain;
    }
    EXPECT_FALSE(CharsetShiftsState("NO-SUCH-CHARSET"));
}

// Characters whose text in the target takes four bytes, worked out from the
// encodings' rules: UTF-8's four-byte form, GB18030's four-byte codes (U+0080
// is the first of them, 81 30 81 30; a character beyond the BMP counts on
// from 90 30 81 30 for U+10000, U+1F642 being 0xF642 = 63042 places on).
TEST(CharsetConverter, CharactersOfFourBytes) {
    struct Case {
        int from;
        const char* to;
        std::string text, expected;
    };
    const Case cases[] = {
        {kCodePageUtf8, "UTF-8", "a\xF0\x9F\x99\x82", "a\xF0\x9F\x99\x82"},
        {kCodePageUtf8, "GB18030", "a\xF0\x9F\x99\x82", "a\x95\x30\x85\x32"},
        {28591, "GB18030", "a\x80", "a\x81\x30\x81\x30"},
        {28591, "GB18030", "\x81\x80", "\x81\x30\x81\x31\x81\x30\x81\x30"},
    };
    for (const Case& c : cases) {
        TCodePageConverter converter(c.from, c.to);
        EXPECT_EQ(converter.Convert(c.text), c.expected) << c.from << " -> " << c.to;
        EXPECT_FALSE(converter.Counts().Any()) << c.from << " -> " << c.to;
    }
}

} // namespace
} // namespace dorvek
