#pragma once

// A text label that reports the pointer moving over it.

#include <QLabel>

class Label : public QLabel {
    Q_OBJECT

public:
    explicit Label(const QString& text = {}, QWidget* parent = nullptr);

signals:
    // The pointer moved over the label, to this position in it.
    void pointerMoved(QPoint at);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

// Drops the characters typed into a widget (keys that move or pick still work).
void IgnoreTyping(QWidget* widget);
