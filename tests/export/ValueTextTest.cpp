#include "FakeTable.h"
#include "export/CsvValueText.h"
#include "export/DatePattern.h"
#include "export/PaddedLayout.h"
#include "export/ValueText.h"
#include "tests/support/ValueTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <charconv>
#include <limits>
#include <vector>

using namespace dorvek;
using namespace dorvek::test;

TEST(AppendInteger, EveryLengthAndBothEnds) {
    struct Case {
        std::int64_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"}, {7, "7"}, {10, "10"}, {99, "99"}, {100, "100"}, {-1, "-1"}, {-10, "-10"}, {-100, "-100"},
        {12345, "12345"}, {-32768, "-32768"}, {65535, "65535"}, {1000000000, "1000000000"},
        {2147483647, "2147483647"}, {-2147483648LL, "-2147483648"}, {4294967295LL, "4294967295"},
        {4294967296LL, "4294967296"}, {-4294967296LL, "-4294967296"},
        {9223372036854775807LL, "9223372036854775807"}, {-9223372036854775807LL - 1, "-9223372036854775808"},
    };
    for (const Case& c : cases) {
        std::string out = "x";
        AppendInteger(out, c.value);
        EXPECT_EQ(out, std::string("x") + c.text);
    }
    // Every count of digits from 1 to 18, at both ends and in between, both signs.
    std::int64_t power = 10;
    for (int digits = 2; digits <= 18; ++digits, power *= 10) {
        const std::string nines(static_cast<std::size_t>(digits - 1), '9');
        const std::string zeros(static_cast<std::size_t>(digits - 1), '0');
        const std::pair<std::int64_t, std::string> around[] = {
            {power - 1, nines}, {power, "1" + zeros}, {power + 1, "1" + zeros.substr(1) + "1"},
            {power * 5 + power / 2, "55" + zeros.substr(1)}};
        for (const auto& [value, text] : around) {
            std::string out;
            AppendInteger(out, value);
            EXPECT_EQ(out, text);
            out.clear();
            AppendInteger(out, -value);
            EXPECT_EQ(out, "-" + text);
        }
    }
}

TEST(FloatToText, GeneralFormatWithFifteenDigits) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {12.5, "12.5"},
        {100, "100"},
        {-0.5, "-0.5"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1e14, "100000000000000"},
        {1e15, "1E15"},
        {1e15 - 0.1, "1E15"},
        {1.5e20, "1.5E20"},
        {1.23456789012345678e17, "1.23456789012346E17"},
        {0.0, "0"},
        {-0.0, "0"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {-std::numeric_limits<double>::quiet_NaN(), "NAN"},
        // exactly 1.69801872306057499706...: to 18 digits ...0575000, so the
        // 16th digit is 5 and the 15th goes up (15 digits at once would not)
        {1.6980187230605749970635542922536842525005340576171875, "1.69801872306058"},
        {123456789012345, "123456789012345"},
        {-1234567.25, "-1234567.25"},
        {0.000123, "0.000123"},
        {-1.5e-7, "-1.5E-7"},
        {9.99999999999999e15, "9.99999999999999E15"},
        {5e-324, "4.94065645841247E-324"},
        {1.7976931348623157e308, "1.79769313486232E308"},
    };
    TFormatSettings s;
    for (const Case& c : cases) EXPECT_EQ(FloatToText(c.value, s), c.text) << c.text;
}

TEST(FloatToText, UsesTheDecimalSeparator) {
    TFormatSettings s;
    s.DecimalSeparator = ",";
    EXPECT_EQ(FloatToText(3.5, s), "3,5");
    EXPECT_EQ(FloatToText(1.5e20, s), "1,5E20");
    EXPECT_EQ(FloatToText(0.0001, s), "0,0001");
    // A separator of any length is written whole, also beside the longest texts.
    const std::string sep(40, '#');
    s.DecimalSeparator = sep;
    EXPECT_EQ(FloatToText(-0.000123456789012345, s), "-0" + sep + "000123456789012345");
    EXPECT_EQ(FloatToText(-1.5e-300, s), "-1" + sep + "5E-300");
    EXPECT_EQ(FloatToText(-123456789012345.0, s), "-123456789012345");
    EXPECT_EQ(FloatToText(-123456789.125, s), "-123456789" + sep + "125");
    s.DecimalSeparator = "<>";
    EXPECT_EQ(FloatToText(-1234567.25, s), "-1234567<>25");
    EXPECT_EQ(FloatToText(0.0001, s), "0<>0001");
    EXPECT_EQ(FloatToText(1.5e20, s), "1<>5E20");
    EXPECT_EQ(FloatToText(12, s), "12");
    s.DecimalSeparator = "";
    EXPECT_EQ(FloatToText(3.5, s), "35");
}

namespace {

// Thursday 5 March 2026, 14:07:09.
constexpr double kDay = 46086;
constexpr double kValue = kDay + (14 * 3600 + 7 * 60 + 9) / 86400.0;

TFormatSettings PatternSettings() {
    TFormatSettings s;
    s.ShortDateFormat = "dd.mm.yyyy";
    s.LongDateFormat = "dddd, d mmmm yyyy";
    s.LongTimeFormat = "hh:mm:ss";
    s.ShortTimeFormat = "hh:mm";
    s.DateSeparator = "-";
    s.TimeSeparator = ".";
    s.TimeAMString = "AM";
    s.TimePMString = "PM";
    return s;
}

double Time(int h, int m, int s) { return (h * 3600 + m * 60 + s) / 86400.0; }

} // namespace

TEST(FormatDateTime, EveryItem) {
    struct Case {
        const char* pattern;
        const char* text;
    };
    const Case cases[] = {
        {"d", "5"}, {"dd", "05"}, {"ddd", "Thu"}, {"dddd", "Thursday"},
        {"ddddd", "05.03.2026"}, {"dddddd", "Thursday, 5 March 2026"}, {"ddddddddd", "Thursday, 5 March 2026"},
        {"m", "3"}, {"mm", "03"}, {"mmm", "Mar"}, {"mmmm", "March"}, {"mmmmmm", "March"},
        {"y", "26"}, {"yy", "26"}, {"yyy", "2026"}, {"yyyy", "2026"}, {"yyyyy", "2026"},
        {"h", "14"}, {"hh", "14"}, {"hhh", "14"},
        {"n", "7"}, {"nn", "07"}, {"nnn", "07"}, {"s", "9"}, {"ss", "09"}, {"sss", "09"},
        {"t", "14.07"}, {"tt", "14.07.09"}, {"ttt", "14.07.09"},
        {"c", "05.03.2026 14.07.09"},
        {"ampm", "PM"}, {"AmPm", "PM"}, {"am/pm", "pm"}, {"AM/PM", "PM"}, {"Am/pM", "pM"},
        {"a/p", "p"}, {"A/P", "P"}, {"aaa", "Thu"}, {"aaaa", "Thursday"}, {"AAAA", "Thursday"},
        {"yyyy/mm/dd", "2026-03-05"}, {"hh:nn:ss", "14.07.09"},
        {"'d/m' d", "d/m 5"}, {"\"h:n\" h", "h:n 14"}, {"'unclosed d", "unclosed d"},
        {"D MMM YYYY", "5 Mar 2026"}, {"x, q; 1", "x, q; 1"},
        // letters count in either case, a run only in one case
        {"dD", "55"}, {"Mm", "33"},
    };
    TFormatSettings s = PatternSettings();
    for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, kValue, s), c.text) << c.pattern;
}

TEST(FormatDateTime, MAfterAnHourIsMinutes) {
    struct Case {
        const char* pattern;
        const char* text;
    };
    const Case cases[] = {
        {"h:m", "14.7"},      {"hh:mm", "14.07"},   {"h m", "14 7"},
        {"hh'x'mm", "14x07"}, {"h d m", "14 5 3"},  {"m h", "3 14"},
        {"h:mm:mm", "14.07.03"}, {"hh mmmm", "14 07"}, {"h s m", "14 9 3"},
    };
    TFormatSettings s = PatternSettings();
    for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, kValue, s), c.text) << c.pattern;
}

TEST(FormatDateTime, TwelveHourClockWithEveryMarker) {
    struct Case {
        double value;
        const char* pattern;
        const char* text;
    };
    TFormatSettings s = PatternSettings();
    const Case cases[] = {
        {kValue, "h ampm", "2 PM"},
        {kValue, "ampm h", "PM 2"},
        {kValue, "hh am/pm", "02 pm"},
        {kValue, "h a/p", "2 p"},
        {kValue, "a/p h", "p 2"},
        {kValue, "h 'a/p'", "14 a/p"},      // quoted: not a marker
        {kValue, "h aaa", "14 Thu"},        // the first "a" begins a day name
        {kValue, "h:nn h ampm", "14:07 2 PM"}, // another "h" comes first
        {kValue, "h x ampm", "2 x PM"},
        {kDay + Time(0, 30, 0), "h:nn ampm", "12:30 AM"},
        {kDay + Time(12, 0, 0), "h ampm", "12 PM"},
        {kDay + Time(11, 59, 59), "h:nn:ss a/p", "11:59:59 a"},
        {kDay + Time(23, 0, 0), "hh AM/PM", "11 PM"},
    };
    s.TimeSeparator = ":";
    for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, c.value, s), c.text) << c.pattern;
}

// c is the short date and then, when the hour, minute or second is not 0, a
// space and the long time. Text written after c stands outside that, also
// when the long time pattern itself ends in text.
TEST(FormatDateTime, TextAfterCIsShownAtMidnightToo) {
    struct Case {
        double value;
        const char* longTime;
        const char* pattern;
        const char* text;
    };
    const Case cases[] = {
        {kDay, "hh:nn 'h'", "c'x'", "05.03.2026x"},
        {kValue, "hh:nn 'h'", "c'x'", "05.03.2026 14:07 hx"},
        {kDay + Time(0, 0, 1), "hh:nn 'h'", "c'x'", "05.03.2026 00:00 hx"},
        {kDay, "hh:nn 'h'", "c x", "05.03.2026 x"},
        {kDay, "hh:nn 'h'", "'<'c'>'", "<05.03.2026>"},
        {kDay, "hh:nn 'h'", "c c", "05.03.2026 05.03.2026"},
        {kValue, "hh:nn 'h'", "c c", "05.03.2026 14:07 h 05.03.2026 14:07 h"},
        {kDay, "", "c'x'", "05.03.2026x"},
        {kValue, "", "c'x'", "05.03.2026 x"},
        {kDay, "'at' hh", "c", "05.03.2026"},
        {kValue, "'at' hh", "c", "05.03.2026 at 14"},
    };
    TFormatSettings s = PatternSettings();
    s.TimeSeparator = ":";
    for (const Case& c : cases) {
        s.LongTimeFormat = c.longTime;
        EXPECT_EQ(FormatDateTime(c.pattern, c.value, s), c.text) << c.pattern << " with " << c.longTime;
    }
}

TEST(FormatDateTime, NestsTwoLevelsAtMost) {
    TFormatSettings s = PatternSettings();
    s.ShortDateFormat = "dd ddddd c t|";
    s.ShortTimeFormat = "hh tt";
    // The short date is the second level: its own expansions give nothing.
    EXPECT_EQ(FormatDateTime("ddddd", kValue, s), "05   |");
    EXPECT_EQ(FormatDateTime("t", kValue, s), "14 ");
    // c expands its two patterns at the second level.
    EXPECT_EQ(FormatDateTime("c", kValue, s), "05   | 14.07.09");
}

TEST(FormatDateTime, TextIsCutAt256Bytes) {
    TFormatSettings s = PatternSettings();
    EXPECT_EQ(FormatDateTime(std::string(300, 'x'), kValue, s), std::string(256, 'x'));
    std::string pattern;
    for (int i = 0; i < 30; ++i) pattern += "dddd ";
    std::string expected;
    for (int i = 0; i < 30; ++i) expected += "Thursday ";
    EXPECT_EQ(FormatDateTime(pattern, kValue, s), expected.substr(0, 256));
    s.LongDateFormat = std::string(200, 'q');
    EXPECT_EQ(FormatDateTime("dddddd dddddd", kValue, s), (std::string(200, 'q') + " " + std::string(200, 'q')).substr(0, 256));
}

TEST(FormatDateTime, DoubleByteCharactersStayWhole) {
    TFormatSettings s = PatternSettings();
    // 0x83 0x64 is one character in 932; its second byte is not the day item.
    const std::string pattern = "\x83\x64 d";
    s.CodePage = 932;
    EXPECT_EQ(FormatDateTime(pattern, kValue, s), "\x83\x64 5");
    s.CodePage = 936;
    EXPECT_EQ(FormatDateTime("\xb0\x68 h", kValue, s), "\xb0\x68 14");
    s.CodePage = 1252;
    EXPECT_EQ(FormatDateTime(pattern, kValue, s), "\x83" "5 5");
}

TEST(FormatDateTime, ADoubleByteCharacterAcrossTheCutEndsTheText) {
    TFormatSettings s = PatternSettings();
    s.CodePage = 932;
    const std::string x(254, 'x');
    // It fits in the last two bytes; one byte later the text ends before it,
    // with nothing after it, not even the day's one digit.
    EXPECT_EQ(FormatDateTime(x + "\x83\x64", kValue, s), x + "\x83\x64");
    EXPECT_EQ(FormatDateTime(x + "x\x83\x64" "d", kValue, s), x + "x");
    TDatePattern cut(x + "x\x83\x64" "d", s);
    char text[kMaxDateText];
    std::memset(text, '?', sizeof text);
    EXPECT_EQ(std::string(text, cut.Write(text, kValue)), x + "x");
}

TEST(FormatDateTime, DatesAroundTheRange) {
    TFormatSettings s = PatternSettings();
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn dddd", -1.25, s), "1899-12-29 06.00 Friday");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd dddd", 0, s), "1899-12-30 Saturday");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd dddd", -693593, s), "0001-01-01 Monday");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd dddd", 2958465.99, s), "9999-12-31 Friday");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", 36219, s), "1999-02-28");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", 36585, s), "2000-02-29");
    EXPECT_EQ(FormatDateTime("yyyy", -693594, s), "");
    EXPECT_EQ(FormatDateTime("yyyy", 2958466, s), "");
    EXPECT_EQ(FormatDateTime("yyyy", std::nan(""), s), "");
    EXPECT_EQ(FormatDateTime("yyyy", 1e300, s), "");
}

// Every day from 1 January 1 to 31 December 9999, counted along by the rules
// of the calendar: month lengths, leap years (every fourth, not every
// hundredth, every 400th) and the weekday (1 January 1 is a Monday). Through
// a pattern of numbers (the short way), one with names (the interpreter) and
// the csv date.
TEST(FormatDateTime, EveryDayOfTheCalendar) {
    TFormatSettings s = PatternSettings();
    const TDatePattern numbers("yyyy/mm/dd", s), names("ddd d mmm yyyy", s);
    ASSERT_TRUE(numbers.TakesShortWay());
    ASSERT_FALSE(names.TakesShortWay());
    const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int year = 1, month = 1, day = 1, weekday = 1;
    std::string text, csv;
    for (int value = -693593; value <= 2958465; ++value) {
        const char date[] = {char('0' + year / 1000), char('0' + year / 100 % 10), char('0' + year / 10 % 10),
                             char('0' + year % 10), '-', char('0' + month / 10), char('0' + month % 10), '-',
                             char('0' + day / 10), char('0' + day % 10)};
        const std::string_view expected(date, sizeof date);
        text.clear();
        numbers.Append(text, value);
        ASSERT_EQ(text, expected) << value;
        csv.clear();
        AppendCsvDate(csv, value + 693594);
        ASSERT_EQ(csv, expected) << value;
        if (day == 1 || value % 97 == 0) { // every month's first day, and a sample
            text.clear();
            names.Append(text, value);
            ASSERT_EQ(text, std::string(weekdays[weekday]) + " " + std::to_string(day) + " " + months[month - 1] +
                                " " + std::string(expected.substr(0, 4)))
                << value;
        }
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        const int length[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        weekday = (weekday + 1) % 7;
        if (++day > length[month - 1]) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    EXPECT_EQ(year, 10000);
}

TEST(ValueText, EveryExportableType) {
    FakeTable t({{"S", ftString, 5}, {"SM", ftSmallint}, {"W", ftWord}, {"I", ftInteger},
                 {"A", ftAutoInc}, {"F", ftFloat}, {"D", ftDate}, {"T", ftTime}, {"DT", ftDateTime},
                 {"B", ftBytes, 4}, {"L", ftBoolean}});
    t.AddRecord({std::string("ab\0cd", 5), std::int64_t{-32768}, std::int64_t{65535},
                 std::int64_t{-2147483647 - 1}, std::int64_t{2147483647}, 3.5, 36224.0,
                 Time(9, 5, 7), 36224 + Time(14, 5, 0), std::string("\0\x01,\n", 4), std::int64_t{1}});
    t.AddRecord({std::string("toolong"), std::int64_t{0}, std::int64_t{0}, std::int64_t{0},
                 std::int64_t{0}, 0.0, 36224.0, 0.0, 36224.0, std::string("\x01"), std::int64_t{0}});
    t.AddRecord({std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                 std::nullopt, std::nullopt, 36224 + 0.5 / 86400000, std::nullopt, std::nullopt});
    t.Open();
    t.First();
    TFormatSettings s; // C locale: m/d/yy, h:mm:ss AMPM
    auto text = [&](int i) { return ValueText(*t.Fields(i), s); };
    EXPECT_EQ(text(0), "ab");
    EXPECT_EQ(text(1), "-32768");
    EXPECT_EQ(text(2), "65535");
    EXPECT_EQ(text(3), "-2147483648");
    EXPECT_EQ(text(4), "2147483647");
    EXPECT_EQ(text(5), "3.5");
    EXPECT_EQ(text(6), "3/5/99");
    EXPECT_EQ(text(7), "9:05:07 am");
    EXPECT_EQ(text(8), "3/5/99 2:05:00 pm");
    EXPECT_EQ(text(9), std::string("\0\x01,\n", 4));
    EXPECT_EQ(text(10), "");
    t.Next();
    // The table source's text whole: the source cuts the stored bytes at
    // Size, and their conversion may make them longer.
    EXPECT_EQ(text(0), "toolong");
    EXPECT_EQ(text(1), "0");
    EXPECT_EQ(text(7), "12:00:00 am");
    EXPECT_EQ(text(8), "3/5/99"); // midnight: the date alone
    EXPECT_EQ(text(9), std::string("\x01\0\0\0", 4)); // always Size bytes
    t.Next();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(text(i), "") << i;
    EXPECT_EQ(text(8), "3/5/99"); // only a part of a second after midnight
    EXPECT_EQ(text(9), "    ");   // a null bytes field: Size spaces
}

// The rule written out plainly with printf's 18 digits, against many values of
// every size: the short way through the shortest text must agree with it.
TEST(FloatToText, AgreesWithTheEighteenDigitRuleEverywhere) {
    auto rule = [](double v) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17e", std::fabs(v));
        std::string d = std::string(1, buf[0]) + std::string(buf + 2, 17);
        int E = std::atoi(std::strchr(buf, 'e') + 1) + 1;
        std::string digits = d.substr(0, 15);
        if (d[15] >= '5') {
            int i = 14;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i >= 0) ++digits[i];
            else { digits = "1"; ++E; }
        }
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        std::string out = v < 0 ? "-" : "";
        int k = static_cast<int>(digits.size());
        if (E >= -3 && E <= 15) {
            if (E > 0) out += k <= E ? digits + std::string(E - k, '0') : digits.substr(0, E) + "." + digits.substr(E);
            else out += "0." + std::string(-E, '0') + digits;
        } else {
            out += digits.substr(0, 1);
            if (k > 1) out += "." + digits.substr(1);
            out += "E" + std::to_string(E - 1);
        }
        return out;
    };
    TFormatSettings s;
    std::uint64_t state = 12345;
    auto next = [&] { return state = state * 6364136223846793005ull + 1442695040888963407ull; };
    for (int i = 0; i < 250000; ++i) {
        double v;
        switch (i % 6) {
        case 0: { std::uint64_t bits = next(); std::memcpy(&v, &bits, 8); break; } // any bit pattern
        case 1: v = static_cast<double>(static_cast<std::int64_t>(next() >> 20)) / 100; break; // money-like
        case 2: v = static_cast<double>(static_cast<std::int32_t>(next() >> 32)) / 4096; break;
        case 3: v = std::ldexp(static_cast<double>(next() >> 11), static_cast<int>(next() % 200) - 150); break;
        case 4: { // exactly halfway between two 18-digit numbers: odd j / 2^k from 10^(18-k) on
                  // has 19 digits, the last a 5 (k from 5 on keeps j within 53 bits)
            const int k = 5 + static_cast<int>(next() % 20);
            const double low = std::pow(10.0, 18 - k) * std::ldexp(1.0, k);
            double j = std::floor(low + static_cast<double>(next() % 1000000000000ull) * (low * 8 / 1e12));
            if (std::fmod(j, 2) == 0) j += 1;
            v = std::ldexp(j, -k);
            break;
        }
        default: // close to halfway between two 15-digit numbers
            v = (static_cast<double>(next() % 900000000000000ull + 100000000000000ull) + 0.5 +
                 (static_cast<double>(next() % 21) - 10) / 100) *
                std::pow(10.0, static_cast<int>(next() % 40) - 30);
            break;
        }
        if (!std::isfinite(v) || v == 0) continue;
        ASSERT_EQ(FloatToText(v, s), rule(v)) << std::hexfloat << v;
    }
}

// The texts every layout shares: a null value gives nothing, a bytes field's
// null included (what a blank cell holds is the layout's to say), and a type
// without a text of its own gives nothing even when it has a value.
TEST(ValueFormatter, NullAndTypesWithoutATextGiveNothing) {
    FakeTable t({{"S", ftString, 5}, {"SM", ftSmallint}, {"F", ftFloat}, {"D", ftDate}, {"B", ftBytes, 4},
                 {"L", ftBoolean}, {"C", ftCurrency}, {"BCD", ftBCD}, {"V", ftVarBytes}, {"M", ftMemo}});
    t.AddRecord({std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                 std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    t.AddRecord({std::string("x"), std::int64_t{1}, 2.5, 36224.0, std::string("\x01\x02", 2), std::int64_t{1},
                 1.25, std::string("1.23"), std::string("vv"), std::string("memo")});
    t.Open();
    t.First();
    TFormatSettings s;
    TValueFormatter values(s);
    auto text = [&](int i) {
        std::string out = "<";
        values.Append(out, *t.Fields(i));
        return out;
    };
    for (int i = 0; i < t.FieldCount(); ++i) EXPECT_EQ(text(i), "<") << t.Fields(i)->FieldName();
    t.Next();
    EXPECT_EQ(text(0), "<x");
    EXPECT_EQ(text(3), "<3/5/99");
    EXPECT_EQ(text(4), std::string("<\x01\x02\0\0", 5)); // always Size bytes
    for (int i = 5; i < t.FieldCount(); ++i) EXPECT_EQ(text(i), "<") << t.Fields(i)->FieldName();
}

// Patterns of numbers, separators, short texts and markers take a short way;
// it must give what the general interpreter gives, for every value.
TEST(FormatDateTime, TheShortWayAgreesWithTheInterpreter) {
    TFormatSettings c; // the C locale's settings
    TFormatSettings turkish = c;
    turkish.ShortDateFormat = "d.mm.yyyy";
    turkish.LongTimeFormat = "hh:mm:ss";
    turkish.ShortTimeFormat = "hh:mm";
    turkish.DateSeparator = ".";
    turkish.TimeAMString = "\xD6\xD6"; // ÖÖ and ÖS in code page 1254
    turkish.TimePMString = "\xD6S";
    turkish.CodePage = 1254;
    TFormatSettings other = PatternSettings();
    other.TimeAMString = "vorm."; // longer markers and a date pattern with a long text
    other.TimePMString = "nachm.";
    other.ShortDateFormat = "yyyy-mm-dd' (a long literal text)'";
    TFormatSettings longMarker = c;
    longMarker.TimeAMString = "ante meridiem";
    TFormatSettings textAfterTime = c; // a long time that ends in text
    textAfterTime.LongTimeFormat = "hh:nn 'h'";

    const std::string longText(300, 'x'); // can pass 256 bytes
    struct Case {
        const TFormatSettings* settings;
        const char* pattern;
        bool shortWay;
    };
    const Case cases[] = {
        {&c, "m/d/yy", true}, {&c, "h:mm:ss AMPM", true}, {&c, "c", true}, {&c, "t", true},
        {&turkish, "d.mm.yyyy", true}, {&turkish, "hh:mm:ss", true}, {&turkish, "c", true},
        {&other, "c", true}, {&other, "ddddd tt ampm", true}, {&other, "yyyy/mm/dd hh:nn:ss.'z'", true},
        {&c, "h:nn am/pm", true}, {&c, "h:nn a/p", true}, {&c, "y yy yyy", true},
        {&c, "'quoted text longer than eight bytes' d 'and more of it'", true},
        {&c, "c c", true}, {&c, "c'x'", true}, {&c, "hh'x'mm", true},
        {&textAfterTime, "c'x'", true}, {&textAfterTime, "c c'x'", true},
        {&longMarker, "h ampm", false}, {&c, "ddd d", false}, {&c, "mmmm yyyy", false},
        {&c, longText.c_str(), false},
    };
    std::uint64_t state = 4711;
    auto next = [&] { return state = state * 6364136223846793005ull + 1442695040888963407ull; };
    for (const Case& k : cases) {
        const TDatePattern pattern(k.pattern, *k.settings);
        EXPECT_EQ(pattern.TakesShortWay(), k.shortWay) << k.pattern;
        for (int i = 0; i < 20000; ++i) {
            double v;
            switch (i % 4) {
            case 0: v = static_cast<double>(static_cast<std::int64_t>(next() >> 40) % 3652059 - 693593); break;
            case 1: v = static_cast<double>(static_cast<std::int64_t>(next() >> 40) % 3652059 - 693593) +
                        static_cast<double>(next() >> 11) / 9007199254740992.0; break;
            case 2: v = static_cast<double>(next() % 200000) - 100000 + Time(static_cast<int>(next() % 24), 0, 0) *
                        static_cast<double>(next() % 2); break; // whole hours and midnights
            default: v = static_cast<double>(static_cast<std::int64_t>(next() >> 30)) / 1e6 - 3e6; break; // some outside
            }
            std::string fast;
            pattern.Append(fast, v);
            ASSERT_EQ(fast, GeneralDateText(pattern, v)) << k.pattern << " " << std::hexfloat << v;
        }
    }
}

// The shortest text is std::to_chars's, which stays the reference: every kind
// of value, with the neighbours of powers of ten and of two, where the
// rounding to fewer digits is closest to failing.
TEST(ShortestFloat, WritesWhatToCharsWrites) {
    std::uint64_t state = 2024;
    auto next = [&] { return state = state * 6364136223846793005ull + 1442695040888963407ull; };
    std::vector<double> values;
    for (int i = 0; i < 120000; ++i) {
        const std::uint64_t bits = next();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v); // any bit pattern
        values.push_back(std::ldexp(static_cast<double>(next() >> 11), static_cast<int>(next() % 100) - 110));
        values.push_back(static_cast<double>(static_cast<std::int64_t>(next() >> 20)) / 100); // money-like
        values.push_back(static_cast<double>(static_cast<std::int32_t>(next() >> 32)) / 4096);
        values.push_back(static_cast<double>(next() >> 11)); // integers below 2^53
    }
    for (int e = -6; e <= 17; ++e) {
        for (int m = 1; m <= 99; ++m) {
            const double p = m * std::pow(10.0, e);
            values.push_back(p);
            values.push_back(std::nextafter(p, 0.0));
            values.push_back(std::nextafter(p, 1e300));
        }
    }
    for (int e = -20; e <= 55; ++e) {
        const double p = std::ldexp(1.0, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300), 3 * p});
    }
    for (double v : {0.0, -0.0, 1e-4, 1e15, 0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 123456789012345678.0}) values.push_back(v);
    for (const double value : values) {
        for (const double v : {value, -value}) {
            char expected[64], text[kMaxShortestFloatText];
            char* end = std::to_chars(expected, expected + sizeof expected, v).ptr;
            ASSERT_EQ(std::string(text, WriteShortestFloat(text, v)), std::string(expected, end)) << std::hexfloat << v;
        }
    }
}
