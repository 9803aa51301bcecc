// The rules of the workbook that need no workbook: number format codes from
// the locale's patterns, the text of a cell and the names of sheets. The
// expected texts are worked out by hand from Excel's format language and
// naming rules.

#include "export/XlsxFormat.h"

#include <gtest/gtest.h>

using namespace dorvek;

namespace {

TFormatSettings Turkish() {
    TFormatSettings s;
    s.DecimalSeparator = ",";
    s.DateSeparator = ".";
    s.TimeSeparator = ":";
    s.ShortDateFormat = "dd/mm/yyyy";
    s.LongTimeFormat = "hh:mm:ss";
    s.TimeAMString = "\xD6\xD6"; // ÖÖ in 1254
    s.TimePMString = "\xD6S";
    s.CodePage = 1254;
    return s;
}

TFormatSettings UnitedStates() {
    TFormatSettings s;
    s.ShortDateFormat = "m/d/yy";
    s.LongTimeFormat = "h:mm:ss AMPM";
    s.TimeAMString = "AM";
    s.TimePMString = "PM";
    return s;
}

} // namespace

TEST(XlsxFormat, TheCLocaleIsKnownByItsSettings) {
    EXPECT_TRUE(IsCLocaleSettings(TFormatSettings{}));
    EXPECT_TRUE(IsCLocaleSettings(ReadFormatSettings(TCLocaleInfo())));
    TFormatSettings other;
    other.CodePage = 1254; // the code page alone says nothing of the locale's items
    EXPECT_TRUE(IsCLocaleSettings(other));
    EXPECT_FALSE(IsCLocaleSettings(UnitedStates())) << "its markers are AM and PM";
    other.LongMonthNames[0] = "Ocak";
    EXPECT_FALSE(IsCLocaleSettings(other));
}

TEST(XlsxFormat, DateFormatsOfLocales) {
    const struct {
        const char* locale;
        TFormatSettings settings;
        const char *date, *time, *timestamp;
        int dateWidth, timeWidth, timestampWidth;
    } cases[] = {
        {"C", TFormatSettings{}, "yyyy-mm-dd", "hh:mm:ss", "yyyy-mm-dd hh:mm:ss", 10, 8, 19},
        // "/" is the date separator, here "."; every literal is escaped; c is
        // the short date, a space and the long time.
        {"tr", Turkish(), "dd\\.mm\\.yyyy", "hh\\:mm\\:ss", "dd\\.mm\\.yyyy hh\\:mm\\:ss", 10, 8, 19},
        // "m" after "h:" is the minute; AMPM is Excel's own marker.
        {"us", UnitedStates(), "m\\/d\\/yy", "h\\:mm\\:ss AM/PM", "m\\/d\\/yy h\\:mm\\:ss AM/PM", 8, 11, 20},
    };
    for (const auto& c : cases) {
        const TXlsxDateFormats f = XlsxDateFormats(c.settings);
        EXPECT_EQ(f.Date, c.date) << c.locale;
        EXPECT_EQ(f.Time, c.time) << c.locale;
        EXPECT_EQ(f.Timestamp, c.timestamp) << c.locale;
        EXPECT_EQ(f.DateWidth, c.dateWidth) << c.locale;
        EXPECT_EQ(f.TimeWidth, c.timeWidth) << c.locale;
        EXPECT_EQ(f.TimestampWidth, c.timestampWidth) << c.locale;
    }
}

TEST(XlsxFormat, PatternItemsAndLiterals) {
    TFormatSettings s = UnitedStates();
    s.LongDateFormat = "dddd, mmmm d, yyyy";
    struct Case {
        const char* pattern;
        const char* code;
        int width;
    } cases[] = {
        {"d 'de' mmmm 'de' yyyy", "d\" de \"mmmm\" de \"yyyy", 2 + 4 + 9 + 4 + 4},
        {"ddd dd mmm yy", "ddd dd mmm yy", 3 + 1 + 2 + 1 + 3 + 1 + 2},
        // Patterns that expand in place: the long date, the short time.
        {"dddddd", "dddd\", \"mmmm d\", \"yyyy", 9 + 2 + 9 + 1 + 2 + 2 + 4},
        {"t", "h\\:mm AM/PM", 2 + 1 + 2 + 1 + 2},
        // Minutes by n, markers of letters in their own case.
        {"hh:nn am/pm", "hh\\:mm am/pm", 2 + 1 + 2 + 1 + 2},
        {"h a/p", "h a/p", 2 + 1 + 1},
        {"hh\"h\"nn", "hh\\hmm", 2 + 1 + 2},
        // A quote in a literal goes behind a backslash, also within a run.
        {"yyyy'\"'", "yyyy\\\"", 4 + 1},
        {"yyyy' a\"b'", "yyyy\" a\"\\\"\"b\"", 4 + 4},
        // Letters outside quotes that are no items stay literal.
        {"yyyy x", "yyyy\" x\"", 4 + 2},
        // No item at all: no format.
        {"'text'", "", 4},
    };
    for (const Case& c : cases) {
        int width = -1;
        EXPECT_EQ(XlsxFormatCode(c.pattern, s, &width), c.code) << c.pattern;
        EXPECT_EQ(width, c.width) << c.pattern;
    }
    // A literal in the locale's code page comes out in UTF-8: 1254's 0xFE is "ş".
    TFormatSettings tr = Turkish();
    EXPECT_EQ(XlsxFormatCode("d'\xFE'", tr), "d\\\xC5\x9F");
    // A format of literals alone would hide the values: the ISO form stands in.
    tr.ShortDateFormat = "'-'";
    EXPECT_EQ(XlsxDateFormats(tr).Date, "yyyy-mm-dd");
}

TEST(XlsxFormat, SerialsCountFromTheLastDayOf1899) {
    // 1899-12-30 is day 693594, 1900-03-01 serial 61, 2018-01-31 serial 43131.
    EXPECT_EQ(XlsxSerial(693594, 0), 0.0);
    EXPECT_EQ(XlsxSerial(kXlsxFirstDay, 0), 61.0);
    EXPECT_EQ(XlsxSerial(693594 + 43131, 43200000), 43131.5);
    EXPECT_EQ(XlsxSerial(693594, 21600000), 0.25);
}

TEST(XlsxFormat, CellTexts) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb\n\r", "a\rb\n\r"}, // only the pair is a line break of Windows
        {"_x0041_", "_x005F_x0041_"},
        {"a_x00fF_b_x0041", "a_x005F_x00fF_b_x0041"},
        {"_X0041_ _x00G1_ _x041_", "_X0041_ _x00G1_ _x041_"},
        {"snake_case", "snake_case"},
    };
    for (const Case& c : cases) {
        std::string out = "[";
        EXPECT_EQ(AppendXlsxCellText(out, c.in), 0u) << c.in;
        EXPECT_EQ(out, "[" + c.out) << c.in;
    }
}

TEST(XlsxFormat, CellTextsAreCutAtExcelsLimit) {
    const std::size_t limit = kXlsxTextLimit;
    ASSERT_EQ(limit, 32767u);
    std::string out;
    EXPECT_EQ(AppendXlsxCellText(out, std::string(limit, 'a')), 0u);
    EXPECT_EQ(out.size(), limit);

    out.clear();
    EXPECT_EQ(AppendXlsxCellText(out, std::string(limit + 1, 'a')), limit + 1);
    EXPECT_EQ(out, std::string(limit, 'a'));

    // 40,000 bytes that are 30,000 characters once CR LF is LF: not cut.
    std::string lines;
    for (int i = 0; i < 10000; ++i) lines += "ab\r\n";
    out.clear();
    EXPECT_EQ(AppendXlsxCellText(out, lines), 0u);
    EXPECT_EQ(out.size(), 30000u);

    // Characters, not bytes: 20,000 "ş" are 40,000 bytes and fit.
    std::string s;
    for (int i = 0; i < 20000; ++i) s += "\xC5\x9F";
    out.clear();
    EXPECT_EQ(AppendXlsxCellText(out, s), 0u);
    EXPECT_EQ(out, s);

    // 33,000 "ş": cut after 32,767 of them, never inside one.
    s.clear();
    for (int i = 0; i < 33000; ++i) s += "\xC5\x9F";
    out.clear();
    EXPECT_EQ(AppendXlsxCellText(out, s), 33000u);
    EXPECT_EQ(out, s.substr(0, 2 * limit));

    // A character beyond the first plane counts two: it does not fit into the last one.
    out.clear();
    EXPECT_EQ(AppendXlsxCellText(out, std::string(limit - 1, 'a') + "\xF0\x9F\x98\x80"), limit);
    EXPECT_EQ(out, std::string(limit - 1, 'a'));

    // The escape of a "_" counts as written: 7 characters more would pass the limit.
    out.clear();
    EXPECT_EQ(AppendXlsxCellText(out, std::string(limit - 6, 'a') + "_x0041_"), limit + 1);
    EXPECT_EQ(out, std::string(limit - 6, 'a'));
}

TEST(XlsxFormat, SheetNames) {
    TXlsxSheetNames names;
    const std::string thirtyOne = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde";
    ASSERT_EQ(thirtyOne.size(), 31u);
    std::string turkish30; // 30 "ş"
    for (int i = 0; i < 30; ++i) turkish30 += "\xC5\x9F";
    struct Case {
        std::string wanted, name;
    } cases[] = {
        {"MUSTERI", "MUSTERI"},
        {"a[b]c:d*e?f/g\\h", "a_b_c_d_e_f_g_h"},
        {"", "Tablo"},
        {"'quoted'", "_quoted_"},
        {"a\x01" "b\x7F" "c\xC2\x9B" "d", "a_b_c_d"},
        {"M\xDC" "STER", "M\xEF\xBF\xBD" "STER"}, // Latin-1, no UTF-8
        {thirtyOne + "XYZ", thirtyOne},
        {turkish30 + "ab", turkish30 + "a"},
        {std::string(30, 'e') + "'x", std::string(30, 'e') + "_"}, // cut to end in "'"
        // Letter case ignored, the Turkish i-letters alike.
        {"Stok", "Stok"},
        {"STOK", "STOK_2"},
        {"stok", "stok_3"},
        {"M\xC3\x9C\xC5\x9ETER\xC4\xB0", "M\xC3\x9C\xC5\x9ETER\xC4\xB0"}, // MÜŞTERİ
        {"m\xC3\xBC\xC5\x9Fteri", "m\xC3\xBC\xC5\x9Fteri_2"},             // müşteri
        {"\xC4\xB1l\xC4\xB1k", "\xC4\xB1l\xC4\xB1k"},                     // ılık
        {"ILIK", "ILIK_2"},
        {"History", "History_2"},
        {thirtyOne, thirtyOne.substr(0, 29) + "_2"},
        // Beyond the first plane a character counts two.
        {"\xF0\x9F\x98\x80" + std::string(30, 'q'), "\xF0\x9F\x98\x80" + std::string(29, 'q')},
    };
    for (const Case& c : cases) EXPECT_EQ(names.Add(c.wanted), c.name) << c.wanted;

    EXPECT_EQ(names.AddPart("MUSTERI", 2), "MUSTERI (2)");
    EXPECT_EQ(names.AddPart("MUSTERI", 10), "MUSTERI (10)");
    EXPECT_EQ(names.AddPart(thirtyOne, 2), thirtyOne.substr(0, 27) + " (2)");
    // A table named like a part comes after it.
    EXPECT_EQ(names.Add("musteri (2)"), "musteri (2)_2");
    EXPECT_EQ(names.AddPart("Stok_9 (2)", 2), "Stok_9 (2) (2)");
}
