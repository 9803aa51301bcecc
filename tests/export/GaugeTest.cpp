/*
 * Checks that the gauge keeps its position inside the range and redraws exactly when the whole
 * percentage changes. Two short tests fix the rounding, the clamping and the refused maximum; the
 * long one drives the gauge through generated sequences of changes beside a plain formula and
 * compares the two lists of redraws.
 */
#include "export/Gauge.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

using namespace dorvek;

namespace {
struct RecordingGauge : TCustomGauge {
    std::vector<int> shown;
    void PercentChanged(int percent) override { shown.push_back(percent); }
};
} // namespace

TEST(Gauge, ClampsPositionAndRedrawsOnlyOnWholePercentChange) {
    RecordingGauge g;
    g.SetMaxValue(300);
    g.SetProgress(1);  // 0.33 %: still 0
    g.SetProgress(2);  // 0.66 %
    g.SetProgress(3);  // 1 %
    // Clamped to 300, which shows 100; the -5 below is clamped to 0. Positions 1 and 2 leave no
    // entry because the percentage is cut, not rounded.
    g.SetProgress(500);
    EXPECT_EQ(g.Progress(), 300);
    g.SetProgress(-5);
    EXPECT_EQ(g.Progress(), 0);
    EXPECT_EQ(g.shown, (std::vector<int>{1, 100, 0}));
}

TEST(Gauge, EmptyRangeShowsZeroAndMaximumBelowMinimumIsRefused) {
    RecordingGauge g;
    g.SetMaxValue(0);
    g.SetProgress(7);
    EXPECT_EQ(g.Progress(), 0);
    // Maximum equals minimum here, so the percentage is defined as 0 instead of dividing by zero.
    EXPECT_EQ(g.PercentDone(), 0);
    try {
        g.SetMaxValue(-1);
        FAIL() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Value must be between 1 and 2147483647");
    }
    // The refused call leaves the earlier maximum in place.
    EXPECT_EQ(g.MaxValue(), 0);
}

// The whole percentage is shown exactly when it changes, for any range and
// any order of positions; the plain formula is the reference.
TEST(Gauge, ShowsEveryChangeOfTheWholePercentage) {
    // A fixed seed makes every run produce the same sequence, so a failing round can be repeated.
    // The unsigned arithmetic wraps at 2^64 by definition.
    std::uint64_t state = 99;
    auto next = [&] { return state = state * 6364136223846793005ull + 1442695040888963407ull; };
    for (int round = 0; round < 200; ++round) {
        RecordingGauge g;
        std::vector<int> expected;
        int min = 0, max = 100, position = 0;
        auto percent = [&] {
            // Computed in 64 bits, since the difference and its product with 100 can exceed an
            // int.
            return max == min ? 0 : static_cast<int>((static_cast<std::int64_t>(position) - min) * 100 /
                                                     (static_cast<std::int64_t>(max) - min));
        };
        for (int step = 0; step < 300; ++step) {
            const int before = percent();
            switch (next() % 8) {
            case 0: { // a new maximum
                // Every third round uses maxima from 0 to 6, where a single step moves the
                // percentage by many points or the range is empty.
                const int value = round % 3 == 0 ? static_cast<int>(next() % 7) : static_cast<int>(next() % 100000);
                if (value < min) continue;
                max = value;
                g.SetMaxValue(value);
                break;
            }
            case 1: { // a new minimum
                const int value = -static_cast<int>(next() % 1000);
                if (value > max) continue;
                min = value;
                g.SetMinValue(value);
                break;
            }
            default: { // a position, mostly one further as a run moves
                const int value = next() % 4 ? g.Progress() + 1 : static_cast<int>(next() % 200000) - 100000;
                g.SetProgress(value);
                break;
            }
            }
            // Read back from the gauge, because a new limit or an outlying value may have clamped
            // it. The two asserts below check that it lies in the range.
            position = g.Progress();
            ASSERT_GE(position, min);
            ASSERT_LE(position, max);
            // At most one redraw is expected per step, even when a new limit also moves the
            // position.
            if (percent() != before) expected.push_back(percent());
            ASSERT_EQ(g.PercentDone(), percent());
        }
        ASSERT_EQ(g.shown, expected) << "round " << round;
    }
    // The extremes of int.
    RecordingGauge g;
    g.SetMaxValue(INT_MAX);
    // The 50 is drawn here already, as the lower limit moves away from position 0. Setting
    // position 0 afterwards changes nothing, so the list holds 50 only once.
    g.SetMinValue(INT_MIN);
    g.SetProgress(0); // 2^31 x 100 / (2^32 - 1) = 50.00000001
    EXPECT_EQ(g.PercentDone(), 50);
    g.SetProgress(-1); // 49.99999999
    EXPECT_EQ(g.PercentDone(), 49);
    g.SetProgress(INT_MAX);
    EXPECT_EQ(g.PercentDone(), 100);
    EXPECT_EQ(g.shown, (std::vector<int>{50, 49, 100}));
}
