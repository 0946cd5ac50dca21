#pragma once

// Where a window goes on its screen, in the device-independent pixels Qt gives for a screen at
// any scale: its size chosen from the room the screen's available area (the screen less its
// panels and task bars) offers, and a position that keeps it on that area.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The preferred size when it fits the area in width and in height, else the fallback.
QSize FittingSize(const QRect& area, QSize preferred, QSize fallback);

// The top left of a window of the given size centred on an area, the area's centre taken as
// QRect::center() gives it.
QPoint CentredOn(const QRect& area, QSize size);

// Where a window wanted at `wanted` goes: there when it lies wholly within the area; else
// centred on the area; along an axis where it is larger than the area, at the area's start, so
// that its caption is never off the screen.
QPoint KeptWithin(const QRect& area, const QRect& wanted);

// The available area of the screen a window shows on (the primary screen when it has none
// yet); an empty rectangle without any screen.
QRect AvailableAreaOf(const QWidget& window);
// The whole of that screen.
QRect ScreenAreaOf(const QWidget& window);
