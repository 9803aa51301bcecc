#pragma once
// A label with a text shadow and mouse events: the text is drawn first in the
// shadow colour, shifted, then in the font colour in its own place.

#include "Controls.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

namespace dorvek {

enum TShadowPosition { spLeftTop, spLeftBottom, spRightBottom, spRightTop };

using TMouseEvent = std::function<void(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

class TRxLabel : public QWidget {
    Q_OBJECT
public:
    explicit TRxLabel(QWidget* parent);

    QString Caption;
    TAlignment Alignment = taLeftJustify;
    bool Transparent = false;
    QColor Color;        // the background, when not transparent
    QColor FontColor;
    QColor ShadowColor;  // clBtnHighlight
    int ShadowSize = 1;
    TShadowPosition ShadowPos = spLeftTop;

    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace dorvek
