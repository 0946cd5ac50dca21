/*
 * ImageView shows a picture drawn unscaled at its top-left corner and turns pointer moves and
 * left-button releases into signals, each emitted through RunGuarded. The two free functions help
 * with drawing on scaled screens: PictureFor makes a picture at the widget's pixel ratio, and
 * DrawOutline snaps an outline to whole screen pixels.
 */
#include "platform/imageview.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/application.h"

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    // Without mouse tracking, Qt sends move events only while a button is held, and pointerMoved
    // would fire only during drags.
    setMouseTracking(true);
}

void ImageView::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void ImageView::paintEvent(QPaintEvent*) {
    // With no picture set, nothing is painted and the widget's background shows.
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

void DrawOutline(QPainter& painter, QRect area, const QColor& colour) {
    const qreal ratio = painter.device()->devicePixelRatioF();
    // For example, the area (10, 10, 5×5) at ratio 1.5 gives left 15, right ceil(22.5) = 23 and a
    // thickness of lround(1.5) = 2 screen pixels.
    const int left = static_cast<int>(std::floor(area.x() * ratio));
    const int top = static_cast<int>(std::floor(area.y() * ratio));
    const int right = static_cast<int>(std::ceil((area.x() + area.width()) * ratio));
    const int bottom = static_cast<int>(std::ceil((area.y() + area.height()) * ratio));
    const int thickness = std::max(1, static_cast<int>(std::lround(ratio)));
    painter.save();
    // The painter works in device pixels until restore, so the rectangles fall on whole screen
    // pixels; save and restore hand the caller its transform back.
    painter.scale(1 / ratio, 1 / ratio);  // in screen pixels
    painter.fillRect(QRect(left, top, right - left, thickness), colour);
    painter.fillRect(QRect(left, bottom - thickness, right - left, thickness), colour);
    painter.fillRect(QRect(left, top, thickness, bottom - top), colour);
    painter.fillRect(QRect(right - thickness, top, thickness, bottom - top), colour);
    painter.restore();
}

QImage PictureFor(const QWidget* widget, QSize size, QImage::Format format) {
    const qreal ratio = widget->devicePixelRatioF();
    // For example, 100×50 at ratio 1.25 gives 125×63 pixels, since 62.5 rounds up.
    QImage picture((QSizeF(size) * ratio).toSize(), format);
    picture.setDevicePixelRatio(ratio);
    return picture;
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    RunGuarded([&] { emit pointerMoved(at); });
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the view's rectangle emits nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    RunGuarded([&] { emit clicked(); });
}
