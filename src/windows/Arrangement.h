// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Geometry.h"

#include <QList>

// Rules that keep note windows reachable and apart, as plain arithmetic in
// screen points (origin bottom-left of the primary screen, y up). "Visible"
// areas are screens without their panels and docks.
namespace arrangement {

inline constexpr double kCascadeStep = 28;

// True when the two rectangles share some area (touching edges don't count).
bool overlaps(const geo::Rect &a, const geo::Rect &b);

// A frame that shares no area with any visible area is brought whole onto the
// nearest one, shrunk to fit it when larger; any other frame is kept as it is.
// No areas at all: the frame is kept.
geo::Rect rescueFrame(const geo::Rect &frame, const QList<geo::Rect> &visibleAreas);

// Where a new note goes: at `proposed`, unless one of `occupied` (origins of
// our windows) is there already; then 28 right and 28 down, again and again,
// back to the visible area's top-left corner whenever a step would leave it.
geo::Rect cascadeNewNote(const geo::Rect &proposed, const QList<geo::Point> &occupied, const geo::Rect &visible);

// A window that grows from `before` to `after` (its top edge held) moves up
// just enough to keep its bottom edge inside the visible area, but never takes
// its top edge above the area's top. Shrinking, or growing that stays inside,
// is left alone.
geo::Rect keepWholeWhileGrowing(const geo::Rect &before, const geo::Rect &after, const geo::Rect &visible);

} // namespace arrangement
