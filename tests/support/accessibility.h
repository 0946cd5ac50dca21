#pragma once

// What a screen reader finds of a window, read through Qt's own accessibility interfaces (the
// ones Qt puts on the accessibility bus).

#include <QAccessible>
#include <QApplication>
#include <QTest>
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
