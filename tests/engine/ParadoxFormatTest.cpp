#include "engine/ParadoxFormat.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dorvek::paradox;

// A time stamp counts milliseconds from day 1; it is rounded to whole
// milliseconds (halves up) before it is split into the day and the time.
TEST(SplitTimestamp, RoundsToMillisecondsThenSplits) {
    struct Case {
        double ms;
        bool valid;
        std::int32_t day;
        double msOfDay;
    };
    const double lastEnd = (kLastDay + 1.0) * kMsPerDay;
    const Case cases[] = {
        {86400000.0, true, 1, 0},
        {86400000.49, true, 1, 0},
        {86400000.5, true, 1, 1},
        {172799999.5, true, 2, 0},
        {86400000.0 * 700000 + 45296789.5, true, 700000, 45296790},
        {kLastDay * 86400000.0 + 86399999.4, true, kLastDay, 86399999},
        {86399999.9, false, 0, 0},
        {0, false, 0, 0},
        {-86400000.0, false, 0, 0},
        {lastEnd - 0.5, false, 0, 0},
        {lastEnd, false, 0, 0},
        {std::nan(""), false, 0, 0},
    };
    for (const Case& c : cases) {
        std::int32_t day = -1;
        double msOfDay = -1;
        ASSERT_EQ(SplitTimestamp(c.ms, day, msOfDay), c.valid) << std::fixed << c.ms;
        if (!c.valid) continue;
        EXPECT_EQ(day, c.day) << std::fixed << c.ms;
        EXPECT_EQ(msOfDay, c.msOfDay) << std::fixed << c.ms;
    }
}
