#include "platform/imageview.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/application.h"

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

void ImageView::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void ImageView::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

QImage PictureFor(const QWidget* widget, QSize size, QImage::Format format) {
    const qreal ratio = widget->devicePixelRatioF();
    QImage picture((QSizeF(size) * ratio).toSize(), format);
    picture.setDevicePixelRatio(ratio);
    return picture;
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    RunGuarded([&] { emit pointerMoved(at); });
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    RunGuarded([&] { emit clicked(); });
}
