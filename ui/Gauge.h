#pragma once
// The progress gauge: a horizontal bar over a background, its share as a whole
// percentage in the middle, drawn inverted over whatever lies beneath it.

#include "export/Gauge.h"

#include <QColor>
#include <QWidget>

namespace dorvek {

class TGauge : public QWidget, public TCustomGauge {
    Q_OBJECT
public:
    explicit TGauge(QWidget* parent);

    QColor ForeColor;
    QColor BackColor;

    // Paint events so far (the tests count the redraws).
    int PaintCount() const { return paints_; }

protected:
    // Drawn at once, not queued: an export holds the event loop while it moves the gauge.
    void PercentChanged(int percent) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int paints_ = 0;
};

} // namespace dorvek
