// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Geometry.h"

#include <QList>
#include <QPoint>

#include <optional>

class QWidget;

// The Qt boundary for window geometry: screens, window frames and the pointer,
// all answered in our bottom-left-origin coordinates.
namespace screens {

// Height of the primary screen, the axis of the y flip (0 without a screen).
double primaryScreenHeight();

// The primary screen's area without panels and docks; none without a screen.
std::optional<geo::Rect> mainVisibleFrame();
// The visible frame of the screen a window is on, else of the main screen.
std::optional<geo::Rect> visibleFrameFor(const QWidget *window);

// Every screen's visible frame, the primary screen's first.
QList<geo::Rect> visibleFrames();
// The visible frame of the screen holding a point, else of the main screen.
std::optional<geo::Rect> visibleFrameAt(geo::Point point);

geo::Rect frameOf(const QWidget *window);
void setFrame(QWidget *window, const geo::Rect &frame);
geo::Point fromGlobal(QPoint globalPos);

} // namespace screens
