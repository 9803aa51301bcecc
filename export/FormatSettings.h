#pragma once
// The settings by which numbers, dates and times become text, and how they are
// built from the items of a locale. All texts are bytes of the ANSI code page.

#include <array>
#include <optional>
#include <string>

namespace dorvek {

struct TFormatSettings {
    std::string DecimalSeparator = ".";
    std::string DateSeparator = "/";
    std::string TimeSeparator = ":";
    std::string ShortDateFormat = "m/d/yy";
    std::string LongDateFormat = "mmmm d, yyyy";
    // What the clock items give when the locale has none: a 12-hour clock,
    // no leading zero, the marker after the time.
    std::string ShortTimeFormat = "h:mm AMPM";
    std::string LongTimeFormat = "h:mm:ss AMPM";
    std::string TimeAMString = "am";
    std::string TimePMString = "pm";
    // January first.
    std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",
                                               "May",     "June",     "July",      "August",
                                               "September", "October", "November", "December"};
    // Sunday first.
    std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    // The ANSI code page the texts are in; decides which bytes begin a
    // double-byte character inside a pattern.
    int CodePage = 1252;
};

// The locale items, named after the Windows ones. Day names count from Monday
// (LOCALE_SDAYNAME1) to Sunday (LOCALE_SDAYNAME7), as there.
enum class LocaleItem {
    LOCALE_SDECIMAL,
    LOCALE_SDATE,
    LOCALE_STIME,
    LOCALE_SSHORTDATE,
    LOCALE_SLONGDATE,
    LOCALE_S1159,
    LOCALE_S2359,
    LOCALE_ITLZERO,
    LOCALE_ITIME,
    LOCALE_ITIMEMARKPOSN,
    LOCALE_IDEFAULTANSICODEPAGE,
    LOCALE_SABBREVMONTHNAME1, // ... 12 in a row
    LOCALE_SMONTHNAME1 = LOCALE_SABBREVMONTHNAME1 + 12,
    LOCALE_SABBREVDAYNAME1 = LOCALE_SMONTHNAME1 + 12, // ... 7 in a row
    LOCALE_SDAYNAME1 = LOCALE_SABBREVDAYNAME1 + 7,
    LOCALE_ITEM_END = LOCALE_SDAYNAME1 + 7,
};

inline LocaleItem MonthNameItem(int month, bool abbreviated) { // month 1..12
    auto first = abbreviated ? LocaleItem::LOCALE_SABBREVMONTHNAME1 : LocaleItem::LOCALE_SMONTHNAME1;
    return static_cast<LocaleItem>(static_cast<int>(first) + month - 1);
}
inline LocaleItem DayNameItem(int day, bool abbreviated) { // day 1 (Monday) .. 7 (Sunday)
    auto first = abbreviated ? LocaleItem::LOCALE_SABBREVDAYNAME1 : LocaleItem::LOCALE_SDAYNAME1;
    return static_cast<LocaleItem>(static_cast<int>(first) + day - 1);
}

// A source of locale items. An item the locale does not give answers nothing.
class TLocaleInfo {
public:
    virtual ~TLocaleInfo() = default;
    virtual std::optional<std::string> GetLocaleInfo(LocaleItem item) const = 0;
};

// The C locale: gives no item, so every setting keeps its default.
class TCLocaleInfo final : public TLocaleInfo {
public:
    std::optional<std::string> GetLocaleInfo(LocaleItem) const override { return std::nullopt; }
};

// Separators must be one byte, else the default stays; the time patterns are
// put together from the clock items rather than taken from the locale's own.
TFormatSettings ReadFormatSettings(const TLocaleInfo& locale);

} // namespace dorvek
