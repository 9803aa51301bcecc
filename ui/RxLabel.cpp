/*
 * Paints one line of text with a shadow and turns Qt's mouse events into callbacks in the class
 * library's form. The look comes from public fields read anew at each paint, so after changing one
 * the caller must ask for an update or repaint. Press, double click and release pass through the
 * same converters for button, shift state and position, and nothing happens when the matching
 * callback is empty.
 */
#include "RxLabel.h"

#include "app/SystemColours.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace dorvek {

namespace {

TMouseButton ButtonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    // Any other button, such as a side button, counts as the left one.
    default: return mbLeft;
    }
}

// buttons() holds what is still down after the event, so a left press carries ssLeft but the
// release of that button does not.
TShiftState ShiftOf(const QMouseEvent* e, bool doubleClick) {
    TShiftState s = 0;
    if (e->modifiers() & Qt::ShiftModifier) s |= ssShift;
    if (e->modifiers() & Qt::AltModifier) s |= ssAlt;
    if (e->modifiers() & Qt::ControlModifier) s |= ssCtrl;
    if (e->buttons() & Qt::LeftButton) s |= ssLeft;
    if (e->buttons() & Qt::RightButton) s |= ssRight;
    if (e->buttons() & Qt::MiddleButton) s |= ssMiddle;
    if (doubleClick) s |= ssDouble;
    return s;
}

// Pointer positions in whole pixels; left of or above the label they are negative.
int Floor(qreal v) { return static_cast<int>(std::floor(v)); }

} // namespace

TRxLabel::TRxLabel(QWidget* parent)
    : QWidget(parent), Color(clBtnFace()), FontColor(clWindowText()), ShadowColor(clBtnHighlight()) {}

void TRxLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!Transparent) p.fillRect(rect(), Color);
    int flags = Qt::AlignTop | Qt::TextSingleLine;
    flags |= Alignment == taCenter ? Qt::AlignHCenter : (Alignment == taRightJustify ? Qt::AlignRight : Qt::AlignLeft);
    QRect text = rect();
    QPoint shift(0, 0);
    switch (ShadowPos) {
    // With ShadowSize 2, spLeftTop gives (-2, -2); what falls outside the label is clipped.
    case spLeftTop: shift = QPoint(-ShadowSize, -ShadowSize); break;
    case spLeftBottom: shift = QPoint(-ShadowSize, ShadowSize); break;
    case spRightBottom: shift = QPoint(ShadowSize, ShadowSize); break;
    case spRightTop: shift = QPoint(ShadowSize, -ShadowSize); break;
    }
    p.setFont(font());
    if (ShadowSize > 0) {
        p.setPen(ShadowColor);
        p.drawText(text.translated(shift), flags, Caption);
    }
    p.setPen(FontColor);
    p.drawText(text, flags, Caption);
}

void TRxLabel::mousePressEvent(QMouseEvent* e) {
    if (OnMouseDown)
        OnMouseDown(this, ButtonOf(e->button()), ShiftOf(e, false), Floor(e->position().x()), Floor(e->position().y()));
}

void TRxLabel::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second press of a double click is a press like the first.
    if (OnMouseDown)
        OnMouseDown(this, ButtonOf(e->button()), ShiftOf(e, true), Floor(e->position().x()), Floor(e->position().y()));
}

void TRxLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (OnMouseUp)
        OnMouseUp(this, ButtonOf(e->button()), ShiftOf(e, false), Floor(e->position().x()), Floor(e->position().y()));
}

} // namespace dorvek
