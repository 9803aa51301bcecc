// The gauge and the link label as drawn.
#include "ui/Gauge.h"
#include "ui/RxLabel.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

using namespace dorvek;

namespace {

TEST(TGaugeWidget, RepaintsAtOnceOnlyWhenTheWholePercentageChanges) {
    TGauge g(nullptr);
    g.resize(455, 19);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    g.SetMaxValue(200);
    int paints = g.PaintCount();
    struct Step {
        int progress;
        int percent;
        bool repaint;
    };
    const Step steps[] = {
        {1, 0, false}, {2, 1, true}, {3, 1, false}, {199, 99, true}, {200, 100, true}, {250, 100, false}, {-4, 0, true},
    };
    for (const Step& s : steps) {
        g.SetProgress(s.progress);
        EXPECT_EQ(g.PercentDone(), s.percent) << s.progress;
        // Drawn within the call, with no event processed in between.
        EXPECT_EQ(g.PaintCount(), paints + (s.repaint ? 1 : 0)) << s.progress;
        paints = g.PaintCount();
    }
    g.SetMaxValue(0); // equal ends: 0 %
    EXPECT_EQ(g.PercentDone(), 0);
}

TEST(TGaugeWidget, YellowBarOverTheGreyGreenBackgroundInABlackBorder) {
    TGauge g(nullptr);
    g.resize(102, 19); // an inner width of 100 pixels
    g.SetMaxValue(4);
    g.SetProgress(1); // 25 %
    QImage image = g.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(101, 18)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(3, 3)), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(QColor(image.pixel(25, 3)), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(QColor(image.pixel(26, 3)), QColor(0xC0, 0xDC, 0xC0));
    EXPECT_EQ(QColor(image.pixel(98, 16)), QColor(0xC0, 0xDC, 0xC0));
    // The "25%" in the middle is the inverse of the background beneath it.
    bool inverted = false;
    for (int x = 35; x < 67 && !inverted; ++x)
        for (int y = 2; y < 17 && !inverted; ++y)
            inverted = QColor(image.pixel(x, y)) == QColor(0x3F, 0x23, 0x3F);
    EXPECT_TRUE(inverted);
}

TEST(TRxLabelWidget, ShadowFirstShiftedRightAndDownThenTheTextInItsPlace) {
    TRxLabel label(nullptr);
    label.resize(120, 18);
    label.Caption = "IIII";
    label.Color = QColor(0x80, 0x80, 0x80);
    label.FontColor = QColor(0, 0, 0x80);
    label.ShadowColor = QColor(0xFF, 0xFF, 0xFF);
    label.ShadowPos = spRightBottom;
    QImage image = label.grab().toImage();
    // Each text pixel has its shadow one pixel right and down, unless text covers it.
    int text = 0, shadowed = 0;
    for (int y = 0; y + 1 < image.height(); ++y)
        for (int x = 0; x + 1 < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == label.FontColor) {
                ++text;
                QColor below(image.pixel(x + 1, y + 1));
                if (below == label.ShadowColor || below == label.FontColor) ++shadowed;
            }
    EXPECT_GT(text, 0);
    EXPECT_EQ(shadowed, text);
    EXPECT_EQ(QColor(image.pixel(0, 0)), label.Color); // painted, not transparent
}

} // namespace
