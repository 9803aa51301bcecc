#include "export/FormatSettings.h"

#include <gtest/gtest.h>

#include <map>

using namespace dorvek;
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

TEST(FormatSettings, CLocaleGivesTheDefaults) {
    TFormatSettings s = ReadFormatSettings(TCLocaleInfo());
    EXPECT_EQ(s.DecimalSeparator, ".");
    EXPECT_EQ(s.DateSeparator, "/");
    EXPECT_EQ(s.TimeSeparator, ":");
    EXPECT_EQ(s.ShortDateFormat, "m/d/yy");
    EXPECT_EQ(s.LongDateFormat, "mmmm d, yyyy");
    EXPECT_EQ(s.TimeAMString, "am");
    EXPECT_EQ(s.TimePMString, "pm");
    // The numeric items count as 0: no leading zero, 12-hour clock, marker after.
    EXPECT_EQ(s.LongTimeFormat, "h:mm:ss AMPM");
    EXPECT_EQ(s.ShortTimeFormat, "h:mm AMPM");
    EXPECT_EQ(s.ShortMonthNames[0], "Jan");
    EXPECT_EQ(s.LongMonthNames[11], "December");
    EXPECT_EQ(s.ShortDayNames[0], "Sun");
    EXPECT_EQ(s.LongDayNames[6], "Saturday");
    // The struct's own defaults are the C locale's.
    TFormatSettings plain;
    EXPECT_EQ(plain.LongTimeFormat, s.LongTimeFormat);
    EXPECT_EQ(plain.ShortTimeFormat, s.ShortTimeFormat);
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
