#pragma once
// The application-wide hint style: shape, shadow, tail and text alignment, and the
// hint window that draws it.

#include "Controls.h"
#include "app/HintWindow.h"

#include <QPainterPath>

namespace dorvek {

enum THintStyle { hsRectangle = 0, hsRoundRect = 1, hsEllipse = 2 };

struct THintStyleSettings {
    THintStyle Style = hsRectangle;
    int ShadowSize = 0;
    bool Tail = false;
    TAlignment Alignment = taLeftJustify;
};

// Sets the style for every hint from now on and makes TRxHintWindow the
// application's hint window class (replacing the current hint window at once).
void SetHintStyle(THintStyle style, int shadowSize, bool tail, TAlignment alignment);
const THintStyleSettings& HintStyle();

class TRxHintWindow : public THintWindow {
    Q_OBJECT
public:
    TRxHintWindow();

    QRect CalcHintRect(int maxWidth, const QString& hint) const override;
    void ActivateHint(const QPoint& cursorPos, const QString& hint) override;

    // Where the parts lie within the window (tests and drawing).
    QRect BubbleRect() const { return bubble_; }
    QRect TextRect() const { return text_; }
    QPoint TailTip() const { return tip_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize TextSize(int maxWidth, const QString& hint) const;
    QSize BubbleSize(const QSize& text) const;
    int TailLength() const;
    QPainterPath Outline() const;
    void Layout(const QSize& window, bool tailLeft, bool tailBottom, int maxWidth);

    QRect bubble_;
    QRect text_;
    QPoint tip_;
    bool hasTail_ = false;
};

} // namespace dorvek
