// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Geometry.h"

#include <QList>

// Rules that keep note windows reachable and apart, as plain arithmetic in
// screen points (origin bottom-left of the primary screen, y up). "Visible"
// areas are screens without their panels and docks.
namespace arrangement {

// True when the two rectangles share some area (touching edges don't count).
bool overlaps(const geo::Rect &a, const geo::Rect &b);

// A frame lying whole inside one visible area is kept. Any other is brought
// whole onto the area it shares most with (the nearest when it shares none),
// shrunk to fit it when larger: its header and body are always in reach.
// No areas at all: the frame is kept.
geo::Rect rescueFrame(const geo::Rect &frame, const QList<geo::Rect> &visibleAreas);

// A window that grows from `before` to `after` (its top edge held) moves up
// just enough to keep its bottom edge inside the visible area, but never takes
// its top edge above the area's top. Shrinking, or growing that stays inside,
// is left alone.
geo::Rect keepWholeWhileGrowing(const geo::Rect &before, const geo::Rect &after, const geo::Rect &visible);

} // namespace arrangement
