#pragma once

// A picture on a window that reports the pointer moving over it and clicks on it.

#include <QColor>
#include <QImage>
#include <QWidget>

class QPainter;

class ImageView : public QWidget {
    Q_OBJECT

public:
    explicit ImageView(QWidget* parent = nullptr);

    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }

signals:
    // The pointer moved over the view, to this position in it.
    void pointerMoved(QPoint at);
    // The left button was released over the view.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage picture_;
};

// A picture of a size in the widget's coordinates, made at the widget's device pixel ratio:
// what is drawn on it stays as sharp as the widget's own drawing on a scaled screen.
QImage PictureFor(const QWidget* widget, QSize size, QImage::Format format = QImage::Format_RGB32);

// Draws a line along the inside of each edge of area (widget coordinates), one widget pixel thick
// rounded to whole screen pixels, so that it lies on the area's outermost screen pixels at any
// pixel ratio of the painted device (a pen's line on the last widget pixel falls a screen pixel
// short of the right and lower edges on a scaled screen).
void DrawOutline(QPainter& painter, QRect area, const QColor& colour);
