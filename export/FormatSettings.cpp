/*
 * Builds the format settings by starting from the defaults and overwriting each one for which the
 * locale gives a usable item. The two time patterns are the exception: they are always put
 * together anew from the clock items.
 */
#include "FormatSettings.h"

#include <charconv>

namespace dorvek {

namespace {

// An empty answer is no answer.
std::optional<std::string> Item(const TLocaleInfo& locale, LocaleItem item) {
    auto value = locale.GetLocaleInfo(item);
    if (value && value->empty()) return std::nullopt;
    return value;
}

void ReadText(const TLocaleInfo& locale, LocaleItem item, std::string& setting) {
    if (auto value = Item(locale, item)) setting = *value;
}

void ReadSeparator(const TLocaleInfo& locale, LocaleItem item, std::string& setting) {
    // A separator of several bytes is ignored: "," is taken, while ", " leaves the default.
    if (auto value = Item(locale, item); value && value->size() == 1) setting = *value;
}

// Missing or not a number counts as 0.
int ReadNumber(const TLocaleInfo& locale, LocaleItem item) {
    auto value = Item(locale, item);
    if (!value) return 0;
    int number = 0;
    const char* end = value->data() + value->size();
    auto [ptr, ec] = std::from_chars(value->data(), end, number);
    // The whole text must be a number that fits an int: "1254" gives 1254, but "12a" and an
    // overflowing value give 0.
    if (ec != std::errc() || ptr != end) return 0;
    return number;
}

} // namespace

TFormatSettings ReadFormatSettings(const TLocaleInfo& locale) {
    using enum LocaleItem;
    TFormatSettings s;
    ReadSeparator(locale, LOCALE_SDECIMAL, s.DecimalSeparator);
    ReadSeparator(locale, LOCALE_SDATE, s.DateSeparator);
    ReadSeparator(locale, LOCALE_STIME, s.TimeSeparator);
    ReadText(locale, LOCALE_SSHORTDATE, s.ShortDateFormat);
    ReadText(locale, LOCALE_SLONGDATE, s.LongDateFormat);
    ReadText(locale, LOCALE_S1159, s.TimeAMString);
    ReadText(locale, LOCALE_S2359, s.TimePMString);
    for (int m = 1; m <= 12; ++m) {
        ReadText(locale, MonthNameItem(m, true), s.ShortMonthNames[m - 1]);
        ReadText(locale, MonthNameItem(m, false), s.LongMonthNames[m - 1]);
    }
    // The settings count from Sunday, the items from Monday.
    for (int d = 1; d <= 7; ++d) {
        // With d % 7, Monday (1) goes to index 1 and Sunday (7) wraps to index 0.
        ReadText(locale, DayNameItem(d, true), s.ShortDayNames[d % 7]);
        ReadText(locale, DayNameItem(d, false), s.LongDayNames[d % 7]);
    }
    // A missing or unreadable code page reads as 0 and so keeps the default.
    if (int cp = ReadNumber(locale, LOCALE_IDEFAULTANSICODEPAGE); cp > 0) s.CodePage = cp;

    std::string hour = ReadNumber(locale, LOCALE_ITLZERO) != 0 ? "hh" : "h";
    std::string prefix, postfix;
    // With no clock items every number is 0, which gives "h:mm:ss AMPM", the same as the default.
    // Leading zero 1 and clock 1 give "hh:mm:ss"; the marker's position matters only on the
    // 12-hour clock.
    if (ReadNumber(locale, LOCALE_ITIME) == 0) { // 12-hour clock
        if (ReadNumber(locale, LOCALE_ITIMEMARKPOSN) != 0)
            prefix = "AMPM ";
        else
            postfix = " AMPM";
    }
    s.LongTimeFormat = prefix + hour + ":mm:ss" + postfix;
    s.ShortTimeFormat = prefix + hour + ":mm" + postfix;
    return s;
}

} // namespace dorvek
