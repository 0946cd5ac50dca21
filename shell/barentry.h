#pragma once

// An entry of a drawn menu bar as a control of its own: laid without a face over the entry's
// drawing, it takes the focus by Tab and shows it with a dotted frame, Return and Space press
// it, and screen readers know it as a button named by its caption, described by its help. The
// pointer goes through it to the bar beneath, which keeps handling moves and clicks.

#include <QAbstractButton>

class BarEntry : public QAbstractButton {
    Q_OBJECT

public:
    explicit BarEntry(QWidget* bar);

signals:
    // The entry took the focus; reason is why.
    void focusEntered(Qt::FocusReason reason);
    // The entry lost the focus; reason is why.
    void focusLeft(Qt::FocusReason reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
