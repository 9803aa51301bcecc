// Exact values for the csv texts: BCD digits as stored, and day and
// milliseconds back out of TDateTime. Expected texts worked out by hand from
// the stored nibbles.

#include "engine/ParadoxFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

namespace dorvek::paradox {
namespace {

// 17 bytes: byte 0, then the digit bytes given at the end, filled on the left.
std::string Bcd(int first, std::initializer_list<int> tail, int fill) {
    std::string s(1, static_cast<char>(first));
    s.append(16 - tail.size(), static_cast<char>(fill));
    for (int b : tail) s += static_cast<char>(b);
    return s;
}

std::string Exact(const std::string& bytes, int scale) {
    std::string text = "untouched";
    if (!DecodeBcdExact(reinterpret_cast<const unsigned char*>(bytes.data()), scale, text)) return "<blank>";
    return text;
}

TEST(ExactBcd, Digits) {
    struct Case {
        const char* what;
        std::string bytes;
        int scale;
        std::string text;
    };
    const Case cases[] = {
        {"1.23", Bcd(0xC2, {0x01, 0x23}, 0x00), 2, "1.23"},
        {"-1.23: digits inverted", Bcd(0x42, {0xFE, 0xDC}, 0xFF), 2, "-1.23"},
        {"0.00", Bcd(0xC2, {}, 0x00), 2, "0.00"},
        {"1 with scale 0 has no point", Bcd(0xC0, {0x01}, 0x00), 0, "1"},
        {"-1", Bcd(0x40, {0xFE}, 0xFF), 0, "-1"},
        {"0 with scale 0", Bcd(0xC0, {}, 0x00), 0, "0"},
        {"-40.000000", Bcd(0x46, {0xBF, 0xFF, 0xFF, 0xFF}, 0xFF), 6, "-40.000000"},
        {"-0.50 keeps its leading 0", Bcd(0x42, {0xAF}, 0xFF), 2, "-0.50"},
        {"111.11", Bcd(0xC2, {0x01, 0x11, 0x11}, 0x00), 2, "111.11"},
        {"4563 with 20 decimals", Bcd(0xD4, {0x45, 0x63, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x00), 20,
         "4563.00000000000000000000"},
        {"32 decimals", Bcd(0xE0, {0x12, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x00), 32,
         "0.12300000000000000000000000000000"},
        {"32 nines after the point, not rounded", Bcd(0xE0, {}, 0x99), 32, "0.99999999999999999999999999999999"},
        {"32 nines before it", Bcd(0xC0, {}, 0x99), 0, "99999999999999999999999999999999"},
        {"-32 nines", Bcd(0x40, {}, 0x66), 0, "-99999999999999999999999999999999"},
        {"a zero with the sign clear has no \"-\"", Bcd(0x42, {}, 0xFF), 2, "0.00"},
        // Non-decimal nibbles: from the first one on, every digit reads as 0.
        {"0xA in the last place", Bcd(0xC2, {0x01, 0x2A}, 0x00), 2, "1.20"},
        {"0xB before the integer digits", Bcd(0xC2, {0xB1, 0x23}, 0x00), 2, "0.00"},
        {"the same inverted", Bcd(0x42, {0x4E, 0xDC}, 0xFF), 2, "0.00"},
        // A value stored from a double (0.123, scale 32): digits 1229999999999999980, then 0xB.
        {"noise after a double's digits",
         Bcd(0xE0, {0x12, 0x29, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x98, 0x0B, 0x00, 0xE0, 0x00, 0x00, 0xBF, 0x4A},
             0x00),
         32, "0.12299999999999999800000000000000"},
        {"blank: bit 6 clear", Bcd(0x82, {0x01}, 0x00), 2, "<blank>"},
        {"blank: the bare scale", Bcd(0x02, {}, 0x00), 2, "<blank>"},
        {"blank: all zero", Bcd(0x00, {}, 0x00), 2, "<blank>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Exact(c.bytes, c.scale), c.text) << c.what;
}

TEST(ExactBcd, ScaleOutsideTheFormatIsClamped) {
    EXPECT_EQ(Exact(Bcd(0xC0, {0x01}, 0x00), -1), "1");
    EXPECT_EQ(Exact(Bcd(0xE0, {0x01}, 0x00), 40), "0.00000000000000000000000000000001");
}

// Every valid day and milliseconds survives TDateTime. The fraction is
// coarsest on the day farthest from day 0 (9999-12-31): many of its
// milliseconds, all of them in its first and last second; the edges of every day.
TEST(ExactDateTime, RoundTripsEveryValidValue) {
    int failures = 0;
    auto check = [&](std::int32_t d, std::int32_t m) {
        std::int32_t day = -1, ms = -1;
        if (failures < 5 && (!SplitDateTime(ToDateTime(d, m), day, ms) || day != d || ms != m)) {
            ADD_FAILURE() << "day " << d << " ms " << m << " gave " << day << " " << ms;
            ++failures;
        }
    };
    for (std::int32_t d : {kLastDay, 1, kDayOfDateTimeZero - 1}) {
        for (std::int32_t m = 0; m < kMsPerDay; m += 37) check(d, m);
        for (std::int32_t m = 0; m < 1000; ++m) {
            check(d, m);
            check(d, kMsPerDay - 1 - m);
        }
    }
    for (std::int32_t d = 1; d <= kLastDay; ++d)
        for (std::int32_t m : {0, kMsPerDay - 1}) check(d, m);
}

TEST(ExactDateTime, OutsideTheCalendar) {
    std::int32_t day = 0, ms = 0;
    EXPECT_FALSE(SplitDateTime(-693594.0, day, ms)) << "day 0";
    EXPECT_FALSE(SplitDateTime(2958466.0, day, ms)) << "day after 9999-12-31";
    EXPECT_FALSE(SplitDateTime(std::nan(""), day, ms));
    EXPECT_FALSE(SplitDateTime(HUGE_VAL, day, ms));
    EXPECT_FALSE(SplitDateTime(2958465.9999999999, day, ms)) << "rounds to the midnight after the last day";
    ASSERT_TRUE(SplitDateTime(0.9999999999, day, ms)) << "rounds to the next midnight";
    EXPECT_EQ(day, kDayOfDateTimeZero + 1);
    EXPECT_EQ(ms, 0);
    ASSERT_TRUE(SplitDateTime(-1.25, day, ms)) << "29 December 1899, 06:00";
    EXPECT_EQ(day, kDayOfDateTimeZero - 1);
    EXPECT_EQ(ms, 21600000);
}

} // namespace
} // namespace dorvek::paradox
