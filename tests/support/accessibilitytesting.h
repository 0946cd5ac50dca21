#pragma once

// What screen readers get from the widgets: Qt's accessibility made active on the offscreen
// platform, as a screen reader makes it active on the desktop, and the events it sends recorded.

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QAccessible>
#include <QPointer>
#include <QVariant>
#include <vector>

struct HeardEvent {
    QAccessible::Event type;
    QPointer<QObject> object;
    int child;
    QString name;    // the name of the object (or of its child) when the event came
    QVariant value;  // of a value change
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
        HeardEvent heard{event->type(), event->object(), event->child(), {}, {}};
        if (QAccessibleInterface* target = event->accessibleInterface())
            heard.name = target->text(QAccessible::Name);
        if (event->type() == QAccessible::ValueChanged)
            heard.value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
        current_->events.push_back(heard);
    }

    static inline AccessibleEvents* current_ = nullptr;
    QAccessible::UpdateHandler previous_ = nullptr;
};
