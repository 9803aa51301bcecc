#include "export/FormatSettings.h"
#include "tests/support/ValueTexts.h"

#include <gtest/gtest.h>

#include <map>

using namespace dorvek;
using namespace dorvek::test;
using enum LocaleItem;

namespace {
struct MapLocale : TLocaleInfo {
    std::map<LocaleItem, std::string> items;
    std::optional<std::string> GetLocaleInfo(LocaleItem item) const override {
        auto it = items.find(item);
        if (it == items.end()) return std::nullopt;
        return it->second;
    }
};
} // namespace

// The C locale gives no item: its settings are the struct's own, and they
// write an American machine's texts, with a 12-hour clock, no leading zero
// and the marker after the time. Saturday 1 January 2000 is day 36526.
TEST(FormatSettings, CLocaleGivesTheDefaults) {
    constexpr double kDay = 36526;
    constexpr double kHour = 1.0 / 24, kMinute = kHour / 60, kSecond = kMinute / 60;
    struct Case {
        const char* pattern;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"c", kDay + 13 * kHour + 5 * kMinute + 7 * kSecond, "1/1/00 1:05:07 pm"},
        {"c", kDay, "1/1/00"},
        {"dddddd", kDay, "January 1, 2000"},
        {"ddd dddd mmm", kDay, "Sat Saturday Jan"},
        {"mmmm", kDay + 335, "December"}, // 2000 is a leap year: 1 December
        {"t", kDay + 30 * kMinute, "12:30 am"},
        {"tt", kDay + 9 * kHour + 5 * kMinute, "9:05:00 am"},
    };
    const TFormatSettings c = ReadFormatSettings(TCLocaleInfo());
    const TFormatSettings plain;
    for (const TFormatSettings* s : {&c, &plain}) {
        for (const Case& k : cases) EXPECT_EQ(FormatDateTime(k.pattern, k.value, *s), k.text) << k.pattern;
        EXPECT_EQ(FloatToText(-2.5, *s), "-2.5");
        EXPECT_EQ(s->CodePage, 1252);
    }
}

TEST(FormatSettings, TakesTheLocaleItemsAndRefusesLongSeparators) {
    MapLocale l;
    l.items = {{LOCALE_SDECIMAL, ","}, {LOCALE_SDATE, ".."}, {LOCALE_STIME, ""},
               {LOCALE_SSHORTDATE, "dd.mm.yyyy"}, {LOCALE_SLONGDATE, "d mmmm yyyy dddd"},
               {LOCALE_S1159, "\xd6\xd6"}, {LOCALE_S2359, "\xd6S"},
               {MonthNameItem(1, true), "Oca"}, {MonthNameItem(1, false), "Ocak"},
               {DayNameItem(1, false), "Pazartesi"}, {DayNameItem(7, false), "Pazar"},
               {DayNameItem(7, true), "Paz"}, {LOCALE_IDEFAULTANSICODEPAGE, "1254"}};
    TFormatSettings s = ReadFormatSettings(l);
    EXPECT_EQ(s.DecimalSeparator, ",");
    EXPECT_EQ(s.DateSeparator, "/"); // longer than one byte: missing
    EXPECT_EQ(s.TimeSeparator, ":");
    EXPECT_EQ(s.ShortDateFormat, "dd.mm.yyyy");
    EXPECT_EQ(s.LongDateFormat, "d mmmm yyyy dddd");
    EXPECT_EQ(s.TimeAMString, "\xd6\xd6");
    EXPECT_EQ(s.TimePMString, "\xd6S");
    EXPECT_EQ(s.ShortMonthNames[0], "Oca");
    EXPECT_EQ(s.LongMonthNames[0], "Ocak");
    EXPECT_EQ(s.LongMonthNames[1], "February");
    EXPECT_EQ(s.LongDayNames[1], "Pazartesi");
    EXPECT_EQ(s.LongDayNames[0], "Pazar");
    EXPECT_EQ(s.ShortDayNames[0], "Paz");
    EXPECT_EQ(s.CodePage, 1254);
}

TEST(FormatSettings, TimePatternsComeFromTheClockItems) {
    struct Case {
        const char* tlzero;
        const char* time;
        const char* markPos;
        const char* longTime;
        const char* shortTime;
    };
    const Case cases[] = {
        {"1", "1", "0", "hh:mm:ss", "hh:mm"},
        {"0", "1", "1", "h:mm:ss", "h:mm"},
        {"0", "0", "0", "h:mm:ss AMPM", "h:mm AMPM"},
        {"1", "0", "1", "AMPM hh:mm:ss", "AMPM hh:mm"},
        {"x", "1", "0", "h:mm:ss", "h:mm"},   // not a number: 0
        {"1", "24", "0", "hh:mm:ss", "hh:mm"}, // any non-zero is the 24-hour clock
    };
    for (const Case& c : cases) {
        MapLocale l;
        l.items = {{LOCALE_ITLZERO, c.tlzero}, {LOCALE_ITIME, c.time}, {LOCALE_ITIMEMARKPOSN, c.markPos},
                   // the locale's own time format plays no part
                   {LOCALE_STIME, "."}};
        TFormatSettings s = ReadFormatSettings(l);
        EXPECT_EQ(s.LongTimeFormat, c.longTime) << c.tlzero << c.time << c.markPos;
        EXPECT_EQ(s.ShortTimeFormat, c.shortTime) << c.tlzero << c.time << c.markPos;
    }
}
