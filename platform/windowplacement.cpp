#include "platform/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

const QScreen* ScreenOf(const QWidget& window) {
    if (const QScreen* screen = window.screen()) return screen;
    return QGuiApplication::primaryScreen();
}

// The start of a span of the given length on an axis of the area: centred, or at the area's
// start when the area is shorter.
int Kept(int length, int low, int room, int centred) {
    return length > room ? low : centred;
}

}  // namespace

QSize FittingSize(const QRect& area, QSize preferred, QSize fallback) {
    return preferred.width() <= area.width() && preferred.height() <= area.height() ? preferred : fallback;
}

QPoint CentredOn(const QRect& area, QSize size) {
    return area.center() - QPoint(size.width() / 2, size.height() / 2);
}

QPoint KeptWithin(const QRect& area, const QRect& wanted) {
    if (area.isEmpty()) return wanted.topLeft();
    if (area.contains(wanted)) return wanted.topLeft();
    const QPoint centred = CentredOn(area, wanted.size());
    return {Kept(wanted.width(), area.x(), area.width(), centred.x()),
            Kept(wanted.height(), area.y(), area.height(), centred.y())};
}

QRect AvailableAreaOf(const QWidget& window) {
    const QScreen* screen = ScreenOf(window);
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QRect ScreenAreaOf(const QWidget& window) {
    const QScreen* screen = ScreenOf(window);
    return screen != nullptr ? screen->geometry() : QRect();
}
