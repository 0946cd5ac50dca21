#pragma once

// A push button with a shape of its own (a rounded rectangle), face colours blending from top
// to bottom, an optional background picture and a caption at a chosen offset. It takes the
// focus by Tab (a dotted frame shows it), Return and Space press it, and screen readers know it
// as a button named by its caption (or by its accessible name, for a button without one) with a
// press action.

#include <QColor>
#include <QImage>
#include <QWidget>

class ShapedButton : public QWidget {
    Q_OBJECT

public:
    explicit ShapedButton(QWidget* parent = nullptr);

    void SetCaption(const QString& caption);  // "&" marks the shortcut letter
    void SetFaceColours(const QColor& top, const QColor& bottom);
    QColor FaceTop() const { return faceTop_; }
    void SetPicture(const QImage& picture);  // drawn over the face, scaled to the button
    bool HasPicture() const { return !picture_.isNull(); }
    void SetGlyph(const QImage& glyph);  // drawn centred, unscaled
    void SetCaptionLeft(int left);       // -1 centres the caption
    int CaptionLeft() const { return captionLeft_; }
    void SetCaptionColour(const QColor& colour);
    QColor CaptionColour() const { return captionColour_; }
    void SetCornerRadius(int radius);
    QString Caption() const { return caption_; }

    // Presses the button as a click does; a hidden or disabled button takes no press.
    void Press();

signals:
    // The button was pressed, by the pointer, a key or a screen reader.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void UpdateShape();

    QString caption_;
    QColor faceTop_{225, 225, 225};
    QColor faceBottom_{225, 225, 225};
    QColor captionColour_{Qt::black};
    QImage picture_;
    QImage glyph_;
    int captionLeft_ = -1;
    int radius_ = 6;
    bool pressed_ = false;
    int shortcutId_ = 0;
};
