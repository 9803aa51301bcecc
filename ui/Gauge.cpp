#include "Gauge.h"

#include "app/SystemColours.h"

#include <QImage>
#include <QPainter>

namespace dorvek {

TGauge::TGauge(QWidget* parent)
    : QWidget(parent), ForeColor(ColorFromTColor(clYellow)), BackColor(ColorFromTColor(0xC0DCC0)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGauge::PercentChanged(int) { repaint(); }

void TGauge::paintEvent(QPaintEvent*) {
    ++paints_;
    QImage image(size(), QImage::Format_RGB32);
    QPainter p(&image);
    // One-pixel black border, then the bar on its background.
    p.fillRect(image.rect(), Qt::black);
    QRect inner = image.rect().adjusted(1, 1, -1, -1);
    p.fillRect(inner, BackColor);
    int percent = PercentDone();
    int fill = static_cast<int>(static_cast<long long>(inner.width()) * percent / 100);
    if (fill > 0) p.fillRect(QRect(inner.left(), inner.top(), fill, inner.height()), ForeColor);
    // The text inverts what lies beneath it, so it reads over the bar and over the
    // background alike.
    p.setFont(font());
    p.setPen(Qt::white);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, QString::number(percent) + QLatin1Char('%'));
    p.end();
    QPainter out(this);
    out.drawImage(0, 0, image);
}

} // namespace dorvek
