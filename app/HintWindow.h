#pragma once
// The application's hint window: the class library's standard one, a plain
// rectangle in the hint colour. Other hint window classes derive from it and
// are put in place with TApplication::SetHintWindowClass.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

namespace dorvek {

class THintWindow : public QWidget {
    Q_OBJECT
public:
    THintWindow();

    // The window's size for a hint, wrapped at maxWidth.
    virtual QRect CalcHintRect(int maxWidth, const QString& hint) const;
    // Places the window for a pointer at cursorPos (global) and shows it.
    virtual void ActivateHint(const QPoint& cursorPos, const QString& hint);

    const QString& Hint() const { return hint_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The screen area the window must stay within.
    QRect ScreenRect(const QPoint& at) const;

    QString hint_;
};

} // namespace dorvek
