#include "HintWindow.h"

#include "Application.h"
#include "Fonts.h"
#include "SystemColours.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace dorvek {

namespace {
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
constexpr int kCursorHeight = 20; // the standard window sits just below the pointer
} // namespace

THintWindow::THintWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(HintFont());
}

QRect THintWindow::CalcHintRect(int maxWidth, const QString& hint) const {
    QRect text = fontMetrics().boundingRect(QRect(0, 0, maxWidth, 0), kTextFlags, hint);
    // A border of one pixel and a margin of two around the text.
    return QRect(0, 0, text.width() + 6, text.height() + 4);
}

QRect THintWindow::ScreenRect(const QPoint& at) const {
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

void THintWindow::ActivateHint(const QPoint& cursorPos, const QString& hint) {
    hint_ = hint;
    QRect screen = ScreenRect(cursorPos);
    QRect r = CalcHintRect(screen.width(), hint);
    r.moveTopLeft(QPoint(cursorPos.x(), cursorPos.y() + kCursorHeight));
    if (r.right() > screen.right()) r.moveRight(screen.right());
    if (r.bottom() > screen.bottom()) r.moveBottom(cursorPos.y() - 1);
    if (r.left() < screen.left()) r.moveLeft(screen.left());
    if (r.top() < screen.top()) r.moveTop(screen.top());
    setGeometry(r);
    show();
    raise();
    update();
}

void THintWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor back = Application() ? Application()->HintQColor() : clInfoBk();
    p.fillRect(rect(), back);
    p.setPen(clWindowText());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(clInfoText());
    p.drawText(rect().adjusted(3, 2, -3, -2), kTextFlags, hint_);
}

} // namespace dorvek
