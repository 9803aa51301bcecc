#include "app/locale/LocaleService.h"
#include "export/ValueText.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace dorvek;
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
