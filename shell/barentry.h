#pragma once

// An entry of a drawn menu bar as a control of its own: laid without a face over the entry's
// drawing, it takes the focus by Tab and shows it with a dotted frame, Return and Space press
// it, and screen readers know it as a button named by its caption, described by its help. The
// pointer goes through it to the bar beneath, which keeps handling moves and clicks.

#include <QAbstractButton>
#include <functional>

class BarEntry : public QAbstractButton {
public:
    explicit BarEntry(QWidget* bar);

    // The entry takes the focus; reason is why.
    std::function<void(Qt::FocusReason reason)> OnFocusIn;
    // The entry loses the focus; reason is why.
    std::function<void(Qt::FocusReason reason)> OnFocusOut;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
