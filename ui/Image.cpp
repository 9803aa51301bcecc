/*
 * Keeps a pixmap and paints it unscaled from the top left corner; a null one leaves the size
 * alone.
 */
#include "Image.h"

#include <QPainter>

namespace dorvek {

void TImage::SetPicture(const QPixmap& picture) {
    picture_ = picture;
    if (AutoSize && !picture_.isNull()) resize(picture_.size());
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, picture_);
}

} // namespace dorvek
