#pragma once
// A panel: a filled rectangle with an outer and an inner bevel and a centred caption.

#include <QColor>
#include <QString>
#include <QWidget>

namespace dorvek {

enum TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent);

    TBevelCut BevelOuter = bvRaised;
    TBevelCut BevelInner = bvNone;
    QColor Color;
    QString Caption;

    // The area inside the bevels, where child controls aligned to the client go.
    QRect ClientRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace dorvek
