#include "locale/LocaleService.h"
#include "engine/CodePage.h"
#include "export/ValueText.h"
#include "tests/support/ValueTexts.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace dorvek;
using namespace dorvek::test;
using enum LocaleItem;

namespace {

std::string Item(const TLocaleInfo& l, LocaleItem item) { return l.GetLocaleInfo(item).value_or("<none>"); }

// Sets the locale variables for one test and clears them afterwards.
struct Environment {
    explicit Environment(std::initializer_list<std::pair<const char*, const char*>> vars) {
        for (const char* name : kNames) ::unsetenv(name);
        for (auto& [name, value] : vars) ::setenv(name, value, 1);
    }
    ~Environment() {
        for (const char* name : kNames) ::unsetenv(name);
    }
    static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LC_CTYPE", "LANG"};
};

} // namespace

TEST(LocaleService, TurkishItemsInTheirWindowsForms) {
    TQtLocaleInfo tr("tr_TR.UTF-8", "tr_TR.UTF-8", 1254);
    EXPECT_EQ(Item(tr, LOCALE_SDECIMAL), ",");
    EXPECT_EQ(Item(tr, LOCALE_SDATE), ".");
    EXPECT_EQ(Item(tr, LOCALE_STIME), ":");
    EXPECT_EQ(Item(tr, LOCALE_SSHORTDATE), "d.mm.yyyy");
    EXPECT_EQ(Item(tr, LOCALE_SLONGDATE), "d mmmm yyyy dddd");
    EXPECT_EQ(Item(tr, LOCALE_S1159), "\xd6\xd6"); // ÖÖ in 1254
    EXPECT_EQ(Item(tr, LOCALE_S2359), "\xd6S");
    EXPECT_EQ(Item(tr, LOCALE_ITLZERO), "1");
    EXPECT_EQ(Item(tr, LOCALE_ITIME), "1");
    EXPECT_EQ(Item(tr, MonthNameItem(1, true)), "Oca");
    EXPECT_EQ(Item(tr, MonthNameItem(1, false)), "Ocak");

    TFormatSettings s = ReadFormatSettings(tr);
    EXPECT_EQ(s.LongTimeFormat, "hh:mm:ss");
    EXPECT_EQ(s.ShortTimeFormat, "hh:mm");
    EXPECT_EQ(s.CodePage, 1254);
    // 5 January 1999, 09:05:07
    EXPECT_EQ(FormatDateTime("c", 36165 + (9 * 3600 + 5 * 60 + 7) / 86400.0, s), "5.01.1999 09:05:07");
    EXPECT_EQ(FloatToText(3.5, s), "3,5");
}

TEST(LocaleService, AmericanAndGermanItems) {
    TQtLocaleInfo us("en_US", "en_US", 1252);
    EXPECT_EQ(Item(us, LOCALE_SDECIMAL), ".");
    EXPECT_EQ(Item(us, LOCALE_SDATE), "/");
    EXPECT_EQ(Item(us, LOCALE_SSHORTDATE), "m/d/yy");
    EXPECT_EQ(Item(us, LOCALE_SLONGDATE), "dddd, mmmm d, yyyy");
    EXPECT_EQ(Item(us, LOCALE_S1159), "AM");
    EXPECT_EQ(Item(us, LOCALE_S2359), "PM");
    TFormatSettings s = ReadFormatSettings(us);
    EXPECT_EQ(s.LongTimeFormat, "h:mm:ss AMPM"); // from "h:mm:ss AP t"
    EXPECT_EQ(FormatDateTime("tt", (14 * 3600 + 5 * 60) / 86400.0, s), "2:05:00 PM");

    TQtLocaleInfo de("de_DE.UTF-8", "de_DE.UTF-8", 1252);
    EXPECT_EQ(Item(de, LOCALE_SDECIMAL), ",");
    EXPECT_EQ(Item(de, LOCALE_SSHORTDATE), "dd.mm.yy");
    EXPECT_EQ(Item(de, LOCALE_SLONGDATE), "dddd, d. mmmm yyyy");
    EXPECT_EQ(Item(de, MonthNameItem(1, true)), "Jan.");
    EXPECT_EQ(Item(de, MonthNameItem(1, false)), "Januar");
    EXPECT_EQ(ReadFormatSettings(de).LongTimeFormat, "hh:mm:ss");
}

// A separator the code page cannot hold would be written as "?" in every value
// that uses it: it counts as missing, so the default applies.
TEST(LocaleService, ASeparatorTheCodePageLacksIsMissing) {
    struct Case {
        const char* numeric;
        const char* time;
        int codePage;
        LocaleItem item;
        const char* said; // the item's answer; "<none>" when missing
    };
    const Case cases[] = {
        // The Arabic decimal separator U+066B is not in 1256.
        {"ar_SA.UTF-8", "C", 1256, LOCALE_SDECIMAL, "<none>"},
        {"ar_EG", "C", 1256, LOCALE_SDECIMAL, "<none>"},
        {"fa_IR.UTF-8", "C", 1256, LOCALE_SDECIMAL, "<none>"},
        // Arabic locales whose separator is a plain comma or point keep it.
        {"ar_MA", "C", 1256, LOCALE_SDECIMAL, ","},
        {"ar_AE", "C", 1256, LOCALE_SDECIMAL, "."},
        // Persian dates are yyyy/M/d: the slash is in every code page.
        {"C", "fa_IR", 1256, LOCALE_SDATE, "/"},
        // Japanese clock items under a Western code page: "H時mm分ss秒".
        {"C", "ja_JP", 1252, LOCALE_STIME, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.numeric) + " " + c.time);
        EXPECT_EQ(Item(TQtLocaleInfo(c.numeric, c.time, c.codePage), c.item), c.said);
    }

    TFormatSettings s = ReadFormatSettings(TQtLocaleInfo("ar_SA.UTF-8", "C", 1256));
    EXPECT_EQ(s.DecimalSeparator, ".");
    EXPECT_EQ(FloatToText(3.5, s), "3.5");
    EXPECT_EQ(FloatToText(1.0 / 3, s), "0.333333333333333");
    EXPECT_EQ(ReadFormatSettings(TQtLocaleInfo("C", "ja_JP", 1252)).TimeSeparator, ":");
}

TEST(LocaleService, CAndPosixAndUnknownGiveNoItems) {
    for (const char* name : {"", "C", "POSIX", "C.UTF-8", "C.utf8"}) {
        TQtLocaleInfo c(name, name, 1252);
        for (int i = 0; i < static_cast<int>(LOCALE_ITEM_END); ++i) {
            auto item = static_cast<LocaleItem>(i);
            if (item == LOCALE_IDEFAULTANSICODEPAGE) continue;
            EXPECT_FALSE(c.GetLocaleInfo(item).has_value()) << name << " item " << i;
        }
        TFormatSettings s = ReadFormatSettings(c);
        EXPECT_EQ(s.ShortDateFormat, "m/d/yy");
        EXPECT_EQ(s.LongTimeFormat, "h:mm:ss AMPM");
        EXPECT_EQ(s.DecimalSeparator, ".");
    }
}

TEST(LocaleService, EachItemFromItsCategory) {
    {
        Environment env({{"LC_NUMERIC", "de_DE.UTF-8"}, {"LC_TIME", "en_US.UTF-8"}, {"LANG", "tr_TR.UTF-8"}});
        EXPECT_EQ(LocaleNameFor("LC_NUMERIC"), "de_DE.UTF-8");
        TFormatSettings s = ReadUserFormatSettings();
        EXPECT_EQ(s.DecimalSeparator, ",");
        EXPECT_EQ(s.ShortDateFormat, "m/d/yy");
        EXPECT_EQ(s.TimeAMString, "AM");
        EXPECT_EQ(s.CodePage, 1254); // the code page follows LANG here
    }
    {
        Environment env({{"LANG", "tr_TR.UTF-8"}, {"LC_TIME", ""}});
        TFormatSettings s = ReadUserFormatSettings();
        EXPECT_EQ(s.DecimalSeparator, ",");
        EXPECT_EQ(s.ShortDateFormat, "d.mm.yyyy");
        EXPECT_EQ(s.TimeAMString, "\xd6\xd6");
    }
    {
        Environment env({{"LC_ALL", "C"}, {"LC_TIME", "de_DE.UTF-8"}, {"LANG", "tr_TR.UTF-8"}});
        TFormatSettings s = ReadUserFormatSettings();
        EXPECT_EQ(s.DecimalSeparator, ".");
        EXPECT_EQ(s.ShortDateFormat, "m/d/yy");
        EXPECT_EQ(s.TimeAMString, "am");
    }
    {
        Environment env({});
        TLocaleService service;
        EXPECT_EQ(service.Settings().ShortDateFormat, "m/d/yy");
        ::setenv("LANG", "de_DE.UTF-8", 1);
        service.Reread();
        EXPECT_EQ(service.Settings().ShortDateFormat, "dd.mm.yy");
    }
}
