#pragma once
// A picture control; with AutoSize it takes the picture's size.

#include <QPixmap>
#include <QWidget>

namespace dorvek {

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent) : QWidget(parent) {}

    bool AutoSize = false;
    void SetPicture(const QPixmap& picture);
    const QPixmap& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

} // namespace dorvek
