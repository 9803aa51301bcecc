/*
 * Paints a panel from the outside in: the fill, the outer bevel, the inner bevel, then the
 * caption. Each bevel drawn shrinks the shared rectangle, so what follows lands inside it.
 */
#include "Panel.h"

#include "app/Fonts.h"
#include "app/SystemColours.h"

#include <QPainter>

namespace dorvek {

namespace {

// One pixel of bevel: top and left in one colour, bottom and right in the other.
void Frame3D(QPainter& p, QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    // The first two lines stop a pixel short, which leaves the top right and bottom left corners
    // to the second colour.
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    p.setPen(bottomRight);
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    r.adjust(1, 1, -1, -1);
}

void Bevel(QPainter& p, QRect& r, TBevelCut cut) {
    if (cut == bvNone) return;
    if (cut == bvRaised)
        Frame3D(p, r, clBtnHighlight(), clBtnShadow());
    else
        Frame3D(p, r, clBtnShadow(), clBtnHighlight());
}

// Has to agree with the shrinking in Bevel, or ClientRect would not match what is painted.
int BevelWidth(TBevelCut cut) { return cut == bvNone ? 0 : 1; }

} // namespace

TPanel::TPanel(QWidget* parent) : QWidget(parent), Color(clBtnFace()) {}

QRect TPanel::ClientRect() const {
    // With the default bevels, raised outside and none inside, the inset is 1: a 100 by 20 panel
    // leaves 98 by 18.
    int inset = BevelWidth(BevelOuter) + BevelWidth(BevelInner);
    return rect().adjusted(inset, inset, -inset, -inset);
}

void TPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Color);
    QRect r = rect();
    Bevel(p, r, BevelOuter);
    Bevel(p, r, BevelInner);
    if (!Caption.isEmpty()) {
        p.setPen(clWindowText());
        p.setFont(font());
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, Caption);
        if (NeedsOverstrike(font())) p.drawText(r.translated(1, 0), Qt::AlignCenter | Qt::TextSingleLine, Caption);
    }
}

} // namespace dorvek
