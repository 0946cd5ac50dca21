/*
 * Turns a drawn menu-bar entry into a focusable button with no face. Mouse input passes through it
 * to the bar, it paints only a dotted frame while focused, Return and Enter click it, and focus
 * changes go out as signals.
 */
#include "shell/barentry.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include "platform/application.h"

BarEntry::BarEntry(QWidget* bar) : QAbstractButton(bar) {
    setFocusPolicy(Qt::StrongFocus);
    // The bar beneath keeps every pointer move and click, so this widget reacts only to keyboard
    // and focus events.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BarEntry::paintEvent(QPaintEvent*) {
    // Without focus it paints nothing, and the entry drawn by the bar stays visible.
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setPen(QPen(QColor(82, 112, 167), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void BarEntry::keyPressEvent(QKeyEvent* event) {
    // Return and Enter press the entry at once; Space presses it as any button does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // An auto-repeated press is swallowed without a click, so holding Return presses the entry
        // once; the key never reaches the base class.
        if (!event->isAutoRepeat()) click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void BarEntry::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    RunGuarded([this, reason = event->reason()] { emit focusEntered(reason); });
}

void BarEntry::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    RunGuarded([this, reason = event->reason()] { emit focusLeft(reason); });
}
