/*
 * Defines the text label's pointer reporting, with its move events passed through RunGuarded, and
 * a filter that swallows typed characters on any widget it is installed on.
 */
#include "platform/label.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/application.h"

namespace {

class TypingFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Only key presses are examined; every other event goes on to the widget.
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Consumed only when the key yields text beginning with a printable character, so arrows,
        // Tab, Enter and shortcuts, whose text is empty or a control character, still reach the
        // widget.
        return !key->text().isEmpty() && key->text().at(0).isPrint();
    }
};

}  // namespace

Label::Label(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setMouseTracking(true);
}

void Label::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    RunGuarded([&] { emit pointerMoved(at); });
}

void IgnoreTyping(QWidget* widget) {
    // The widget becomes the filter's parent, so the filter lives exactly as long as the widget
    // does.
    widget->installEventFilter(new TypingFilter(widget));
}
