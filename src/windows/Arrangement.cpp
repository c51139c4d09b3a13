// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/Arrangement.h"

#include <algorithm>
#include <cmath>

namespace arrangement {

bool overlaps(const geo::Rect &a, const geo::Rect &b)
{
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

namespace {

// How far apart two rectangles are (0 when they touch or overlap).
double gap(const geo::Rect &a, const geo::Rect &b)
{
    const double dx = std::max({b.minX() - a.maxX(), a.minX() - b.maxX(), 0.0});
    const double dy = std::max({b.minY() - a.maxY(), a.minY() - b.maxY(), 0.0});
    return std::hypot(dx, dy);
}

// The area two rectangles share (0 when they do not overlap).
double sharedArea(const geo::Rect &a, const geo::Rect &b)
{
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return w > 0 && h > 0 ? w * h : 0;
}

bool inside(const geo::Rect &r, const geo::Rect &area)
{
    return r.minX() >= area.minX() && r.maxX() <= area.maxX() && r.minY() >= area.minY() && r.maxY() <= area.maxY();
}

} // namespace

geo::Rect rescueFrame(const geo::Rect &frame, const QList<geo::Rect> &visibleAreas)
{
    if (visibleAreas.isEmpty())
        return frame;
    for (const geo::Rect &area : visibleAreas) {
        if (inside(frame, area))
            return frame;
    }
    // The area holding most of it; with none, the nearest. The first of
    // equal ones wins: the primary screen comes first.
    const geo::Rect *best = &visibleAreas.first();
    for (const geo::Rect &area : visibleAreas) {
        const double shared = sharedArea(frame, area);
        const double bestShared = sharedArea(frame, *best);
        if (shared > bestShared || (bestShared == 0 && shared == 0 && gap(frame, area) < gap(frame, *best)))
            best = &area;
    }
    geo::Rect r = frame;
    r.width = std::min(r.width, best->width);
    r.height = std::min(r.height, best->height);
    r.x = std::clamp(r.x, best->minX(), best->maxX() - r.width);
    r.y = std::clamp(r.y, best->minY(), best->maxY() - r.height);
    return r;
}

geo::Rect keepWholeWhileGrowing(const geo::Rect &before, const geo::Rect &after, const geo::Rect &visible)
{
    if (after.height <= before.height || after.minY() >= visible.minY())
        return after;
    // A top edge already above the area stays where it is; it never goes higher.
    const double topLimit = std::max(visible.maxY(), after.maxY());
    geo::Rect r = after;
    r.y = std::min(visible.minY(), topLimit - r.height);
    r.y = std::max(r.y, after.y); // up only, never down
    return r;
}

} // namespace arrangement
