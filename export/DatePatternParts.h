#pragma once
// The pieces of a date and time pattern that its files share: the steps of
// the short way and the numbers a value shows.
// Not for other callers: DatePattern.h is the interface.

#include "Calendar.h"
#include "DatePattern.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dorvek::datepattern {

inline constexpr double kFirstDay = -693593;  // 1 January 1
inline constexpr double kLastDay = 2958465;   // 31 December 9999
inline constexpr std::size_t kMaxDateTimeText = 256;
static_assert(kMaxDateText >= kMaxDateTimeText + 8);

// The items the parser reads; the general interpreter runs them.
using Op = TDatePattern::Op;

// A step of the short way: texts in place, numbers by which one they show.
struct Step {
    enum Kind : std::uint8_t { Text, Number1, Number2, Year4, AmPm, IfTime, Numbers };
    Kind kind;
    std::uint8_t number;   // Number1, Number2: which of the decoded numbers
    std::uint8_t length;   // bytes of text that count (AmPm: the AM text)
    std::uint8_t pmLength; // AmPm: bytes of pm that count
    std::uint16_t skip;    // IfTime: the steps to skip at midnight
    char text[8];          // Numbers: the separators
    char pm[8];
    // Numbers: two or three numbers (which, and 1, 2 or 4 digits) with a
    // one-byte separator between them, as in most dates and times.
    std::uint8_t count;
    std::uint8_t numbers[3];
    std::uint8_t digits[3];
};

// The numbers of the calendar and the clock a pattern shows.
enum Number : std::uint8_t { nDay, nMonth, nYear2, nYear, nHour, nHour12, nMinute, nSecond, nCount };

struct TDecoded {
    long days; // since day 0
    int number[nCount];
};

// A pattern without a time need not work out the clock, nor one without a
// date the calendar: they read 00:00:00 and 1 January 1.
inline __attribute__((always_inline)) bool Decode(TDateTime value, TDecoded& d, bool withDate, bool withTime) {
    // The whole part from 1 January 1 to 31 December 9999 (not a number fails
    // too); the cast cuts toward zero.
    if (!(value > kFirstDay - 1 && value < kLastDay + 1)) return false;
    const long days = static_cast<long>(value);
    d.days = days;
    int* const n = d.number;

    std::uint32_t hour = 0, minute = 0, second = 0;
    if (withTime) {
        // The fraction counts forward from midnight also before day 0.
        std::uint32_t ms = static_cast<std::uint32_t>(std::fabs(value - static_cast<double>(days)) * 86400000.0 + 0.5);
        if (ms >= 86400000) ms = 86399999;
        const std::uint32_t seconds = ms / 1000;
        hour = seconds / 3600;
        minute = seconds / 60 % 60;
        second = seconds % 60;
    }
    n[nHour] = static_cast<int>(hour);
    n[nHour12] = static_cast<int>(hour > 12 ? hour - 12 : (hour == 0 ? 12 : hour));
    n[nMinute] = static_cast<int>(minute);
    n[nSecond] = static_cast<int>(second);

    // Day 0 is 693899 days after 1 March of year 0.
    const TCivilDate date = withDate ? CivilDate(static_cast<std::uint32_t>(days + 693899)) : TCivilDate{1, 1, 1};
    n[nDay] = date.day;
    n[nMonth] = date.month;
    n[nYear] = date.year;
    n[nYear2] = date.year % 100; // the year is 1 to 9999
    return true;
}

// The parser: reads a pattern into ops; the value only matters when they run.
void ReadPattern(std::string_view pattern, const TFormatSettings& settings, std::vector<Op>& ops);

// The step compiler: the steps of a pattern whose ops allow them; false (and
// no steps) otherwise.
bool BuildSteps(const std::vector<Op>& ops, const TFormatSettings& s, std::vector<Step>& steps);

} // namespace dorvek::datepattern
