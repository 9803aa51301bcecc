#include "export/Gauge.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(g.PercentDone(), 0);
    try {
        g.SetMaxValue(-1);
        FAIL() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Value must be between 1 and 2147483647");
    }
    EXPECT_EQ(g.MaxValue(), 0);
}
