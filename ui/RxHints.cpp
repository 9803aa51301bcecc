#include "RxHints.h"

#include "app/Application.h"
#include "app/SystemColours.h"

#include <QBitmap>
#include <QPainter>
#include <QRegion>

#include <cmath>
#include <memory>

namespace dorvek {

namespace {

THintStyleSettings& Settings() {
    static THintStyleSettings settings;
    return settings;
}

int AlignmentFlags() {
    switch (Settings().Alignment) {
    case taCenter: return Qt::AlignHCenter;
    case taRightJustify: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

constexpr int kTextFlags = Qt::AlignTop | Qt::TextWordWrap;

} // namespace

void SetHintStyle(THintStyle style, int shadowSize, bool tail, TAlignment alignment) {
    Settings() = THintStyleSettings{style, shadowSize < 0 ? 0 : shadowSize, tail, alignment};
    if (TApplication* app = Application())
        app->SetHintWindowClass([] { return std::make_unique<TRxHintWindow>(); });
}

const THintStyleSettings& HintStyle() { return Settings(); }

TRxHintWindow::TRxHintWindow() = default;

QSize TRxHintWindow::TextSize(int maxWidth, const QString& hint) const {
    QRect r = fontMetrics().boundingRect(QRect(0, 0, maxWidth, 0), kTextFlags | AlignmentFlags(), hint);
    // The text's rectangle: the measured text plus 8 pixels in width and 4 in height.
    return QSize(r.width() + 8, r.height() + 4);
}

QSize TRxHintWindow::BubbleSize(const QSize& text) const {
    if (Settings().Style != hsEllipse) return text;
    // An ellipse of the text's proportions through the text rectangle's corners:
    // its axes are the rectangle's sides times the square root of two.
    return QSize(static_cast<int>(std::ceil(text.width() * M_SQRT2)) + 1,
                 static_cast<int>(std::ceil(text.height() * M_SQRT2)) + 1);
}

int TRxHintWindow::TailLength() const { return Settings().Tail ? 12 : 0; }

QRect TRxHintWindow::CalcHintRect(int maxWidth, const QString& hint) const {
    QSize bubble = BubbleSize(TextSize(maxWidth, hint));
    int extra = Settings().ShadowSize + TailLength();
    return QRect(0, 0, bubble.width() + extra, bubble.height() + extra);
}

void TRxHintWindow::Layout(const QSize& window, bool tailLeft, bool tailBottom, int maxWidth) {
    QSize text = TextSize(maxWidth, hint_);
    QSize bubble = BubbleSize(text);
    int t = TailLength();
    bubble_ = QRect(QPoint(tailLeft ? t : 0, tailBottom ? 0 : t), bubble);
    text_ = QRect(QPoint(0, 0), text);
    text_.moveCenter(bubble_.center());
    hasTail_ = t > 0;
    tip_ = QPoint(tailLeft ? 0 : window.width() - 1, tailBottom ? window.height() - 1 : 0);
}

void TRxHintWindow::ActivateHint(const QPoint& cursorPos, const QString& hint) {
    hint_ = hint;
    QRect screen = ScreenRect(cursorPos);
    QRect r = CalcHintRect(screen.width(), hint);
    // Above and to the right of the pointer when it fits there.
    // The tail's tip sits diagonally next to the pointer, never under it, so that
    // the pointer stays over the control.
    bool tailLeft = true, tailBottom = true;
    r.moveBottomLeft(cursorPos + QPoint(1, -1));
    if (r.right() > screen.right()) {
        r.moveRight(cursorPos.x() - 1);
        tailLeft = false;
    }
    if (r.top() < screen.top()) {
        r.moveTop(cursorPos.y() + 1);
        tailBottom = false;
    }
    if (r.left() < screen.left()) r.moveLeft(screen.left());
    if (r.bottom() > screen.bottom()) r.moveBottom(screen.bottom());
    setGeometry(r);
    Layout(r.size(), tailLeft, tailBottom, screen.width());

    // Outside the bubble and its shadow the window lets the screen show through.
    QBitmap mask(r.size());
    mask.fill(Qt::color0);
    {
        QPainter m(&mask);
        m.setPen(QPen(Qt::color1, 1));
        m.setBrush(Qt::color1);
        QPainterPath path = Outline();
        m.drawPath(path);
        int s = Settings().ShadowSize;
        if (s > 0) m.drawPath(path.translated(s, s));
    }
    setMask(mask);
    show();
    raise();
    update();
}

QPainterPath TRxHintWindow::Outline() const {
    QPainterPath shape;
    QRectF b = QRectF(bubble_).adjusted(0, 0, -1, -1);
    switch (Settings().Style) {
    case hsEllipse: shape.addEllipse(b); break;
    case hsRoundRect: shape.addRoundedRect(b, 6, 6); break;
    default: shape.addRect(b); break;
    }
    if (!hasTail_) return shape;

    // A triangle from the bubble's edge to the window's corner next to the pointer.
    QPointF c = b.center();
    double a = b.width() / 2, h = b.height() / 2;
    double angle = std::atan2((tip_.y() - c.y()) / h, (tip_.x() - c.x()) / a);
    const double spread = 0.22;
    QPointF p1(c.x() + a * std::cos(angle - spread), c.y() + h * std::sin(angle - spread));
    QPointF p2(c.x() + a * std::cos(angle + spread), c.y() + h * std::sin(angle + spread));
    if (Settings().Style != hsEllipse) {
        // On a rectangle the tail leaves from the corner's two sides.
        QPointF corner(tip_.x() < c.x() ? b.left() : b.right(), tip_.y() < c.y() ? b.top() : b.bottom());
        double dx = tip_.x() < c.x() ? 10 : -10, dy = tip_.y() < c.y() ? 6 : -6;
        p1 = QPointF(corner.x() + dx, corner.y());
        p2 = QPointF(corner.x(), corner.y() + dy);
    }
    // Start the triangle inside the bubble so that the union has no seam.
    QPainterPath tail;
    tail.moveTo(p1 + (c - p1) * 0.15);
    tail.lineTo(QPointF(tip_));
    tail.lineTo(p2 + (c - p2) * 0.15);
    tail.closeSubpath();
    return shape.united(tail).simplified();
}

void TRxHintWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QPainterPath path = Outline();
    int s = Settings().ShadowSize;
    if (s > 0) {
        // An even checkerboard of button face and window text pixels.
        QPainterPath shadow = path.translated(s, s);
        p.setPen(Qt::NoPen);
        p.setBrush(clBtnFace());
        p.drawPath(shadow);
        p.setBrush(QBrush(clWindowText(), Qt::Dense4Pattern));
        p.drawPath(shadow);
    }
    p.setPen(QPen(clWindowText(), 1));
    p.setBrush(Application() ? Application()->HintQColor() : clInfoBk());
    p.drawPath(path);
    p.setPen(clInfoText());
    p.setFont(font());
    // "&" is a character like any other here.
    p.drawText(text_.adjusted(4, 2, -4, -2), kTextFlags | AlignmentFlags(), hint_);
}

} // namespace dorvek
