// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPainterPath>
#include <QRegion>
#include <QSize>

#include <functional>
#include <optional>

class QWidget;

// Rounded glass windows (the format bar, its menus, the colour grid, the
// all-notes panel) show only their shape. Where what lies behind a window
// shows through it, they are translucent; where it does not (an X11 desktop
// without a compositing manager paints transparent pixels black), they are
// opaque and a window mask cuts them to their shape, as note windows are.
namespace windowshape {

// Whether translucent windows show what lies behind them. Asked of the
// window system once; tests may set the answer (nullopt: ask again).
bool translucentShown();
void setTranslucentShown(std::optional<bool> shown);

// The pixels of a window of `size` whose centre lies inside shape.
QRegion maskFor(const QPainterPath &shape, QSize size);

// Makes window (a frameless top-level not yet shown) show only
// shapeFor(its size): translucent where that shows, else opaque with a mask
// renewed at every resize. Call before the window is first shown.
void keepShaped(QWidget *window, std::function<QPainterPath(const QSize &)> shapeFor);
// Renews the mask of a window kept shaped, for a shape that changed
// without a resize. Does nothing to a translucent window.
void reshape(QWidget *window);

} // namespace windowshape
