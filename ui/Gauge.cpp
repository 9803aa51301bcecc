/*
 * Draws the gauge off screen and copies the finished picture to the widget in one step. Border,
 * background and bar go into one image, the percentage into a transparent second one, which then
 * serves as a mask for inverting pixels of the first.
 */
#include "Gauge.h"

#include "app/Fonts.h"
#include "app/SystemColours.h"

#include <QImage>
#include <QPainter>

namespace dorvek {

TGauge::TGauge(QWidget* parent)
    : QWidget(parent), ForeColor(ColorFromTColor(clYellow)), BackColor(ColorFromTColor(0xC0DCC0)) {
    // paintEvent covers every pixel, so Qt need not clear the background first.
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
    // Rounded down, and multiplied as long long so that a large width cannot overflow: 100 inner
    // pixels at 25 % fill 25, x = 1 to 25.
    int fill = static_cast<int>(static_cast<long long>(inner.width()) * percent / 100);
    if (fill > 0) p.fillRect(QRect(inner.left(), inner.top(), fill, inner.height()), ForeColor);
    // The text inverts what lies beneath it, so it reads over the bar and over the
    // background alike.
    QImage text(image.size(), QImage::Format_ARGB32_Premultiplied);
    text.fill(Qt::transparent);
    {
        QPainter t(&text);
        t.setFont(font());
        t.setPen(Qt::white);
        const QString label = QString::number(percent) + QLatin1Char('%');
        t.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, label);
        if (NeedsOverstrike(font())) t.drawText(inner.translated(1, 0), Qt::AlignCenter | Qt::TextSingleLine, label);
    }
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto* mask = reinterpret_cast<const QRgb*>(text.constScanLine(y));
        // Pixels at least half covered by text are inverted whole, so 0xC0DCC0 becomes 0x3F233F;
        // the alpha byte is set back to opaque.
        for (int x = inner.left(); x <= inner.right(); ++x)
            if (qAlpha(mask[x]) >= 128) line[x] = (~line[x] & 0x00FFFFFFu) | 0xFF000000u;
    }
    p.end();
    QPainter out(this);
    out.drawImage(0, 0, image);
}

} // namespace dorvek
