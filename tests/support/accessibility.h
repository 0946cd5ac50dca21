#pragma once

// What a screen reader finds of a window, read through Qt's own accessibility interfaces (the
// ones Qt puts on the accessibility bus), and the events it is sent: Qt's accessibility made
// active on the offscreen platform, as a screen reader makes it active on the desktop.

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <vector>

// What a screen reader says of a control.
struct Heard {
    QString name;
    QAccessible::Role role = QAccessible::NoRole;
    QString description;
    QStringList actions;
};

inline Heard HeardOf(QAccessibleInterface* control) {
    Heard heard;
    if (control == nullptr) return heard;
    heard.name = control->text(QAccessible::Name);
    heard.role = control->role();
    heard.description = control->text(QAccessible::Description);
    if (QAccessibleActionInterface* actions = control->actionInterface())
        heard.actions = actions->actionNames();
    return heard;
}

inline Heard HeardOf(QObject* object) {
    return HeardOf(QAccessible::queryAccessibleInterface(object));
}

// The controls of the window that show, depth first, as the accessibility tree holds them.
inline std::vector<QAccessibleInterface*> ShownControls(QWidget* window) {
    std::vector<QAccessibleInterface*> found;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            if (child == nullptr || child->state().invisible) continue;
            found.push_back(child);
            walk(child);
        }
    };
    if (QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window)) walk(root);
    return found;
}

// The shown control of that name and role; null when there is none.
inline QAccessibleInterface* ShownControl(QWidget* window, const QString& name, QAccessible::Role role) {
    for (QAccessibleInterface* control : ShownControls(window)) {
        if (control->text(QAccessible::Name) == name && control->role() == role) return control;
    }
    return nullptr;
}

struct HeardEvent {
    QAccessible::Event type;
    QPointer<QObject> object;
    int child;
    QString name;         // the name of the object (or of its child) when the event came
    QString description;  // and its description
    QVariant value;       // of a value change
};

// Records every accessibility event while it exists.
class AccessibleEvents {
public:
    AccessibleEvents() {
        current_ = this;
        previous_ = QAccessible::installUpdateHandler(&Record);
        if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(true);
    }
    ~AccessibleEvents() {
        if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(false);
        QAccessible::installUpdateHandler(previous_);
        current_ = nullptr;
    }
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    // The events of one type sent for an object.
    std::vector<HeardEvent> Of(const QObject* object, QAccessible::Event type) const {
        std::vector<HeardEvent> found;
        for (const HeardEvent& event : events) {
            if (event.object == object && event.type == type) found.push_back(event);
        }
        return found;
    }

    std::vector<HeardEvent> events;

private:
    static void Record(QAccessibleEvent* event) {
        if (current_ == nullptr) return;
        HeardEvent heard{event->type(), event->object(), event->child(), {}, {}, {}};
        if (QAccessibleInterface* target = event->accessibleInterface()) {
            heard.name = target->text(QAccessible::Name);
            heard.description = target->text(QAccessible::Description);
        }
        if (event->type() == QAccessible::ValueChanged)
            heard.value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
        current_->events.push_back(heard);
    }

    static inline AccessibleEvents* current_ = nullptr;
    QAccessible::UpdateHandler previous_ = nullptr;
};
