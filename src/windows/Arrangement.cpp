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

// Positions come back from the window system in whole pixels: within one
// pixel is the same place (the cascade step is far larger).
bool sameOrigin(const geo::Rect &r, const geo::Point &p)
{
    return std::abs(r.x - p.x) < 1 && std::abs(r.y - p.y) < 1;
}

} // namespace

geo::Rect rescueFrame(const geo::Rect &frame, const QList<geo::Rect> &visibleAreas)
{
    if (visibleAreas.isEmpty())
        return frame;
    for (const geo::Rect &area : visibleAreas) {
        if (overlaps(frame, area))
            return frame;
    }
    // The first of equally near areas wins: the primary screen comes first.
    const geo::Rect *nearest = &visibleAreas.first();
    for (const geo::Rect &area : visibleAreas) {
        if (gap(frame, area) < gap(frame, *nearest))
            nearest = &area;
    }
    geo::Rect r = frame;
    r.width = std::min(r.width, nearest->width);
    r.height = std::min(r.height, nearest->height);
    r.x = std::clamp(r.x, nearest->minX(), nearest->maxX() - r.width);
    r.y = std::clamp(r.y, nearest->minY(), nearest->maxY() - r.height);
    return r;
}

geo::Rect cascadeNewNote(const geo::Rect &proposed, const QList<geo::Point> &occupied, const geo::Rect &visible)
{
    auto taken = [&occupied](const geo::Rect &r) {
        return std::any_of(occupied.begin(), occupied.end(), [&r](const geo::Point &p) { return sameOrigin(r, p); });
    };
    geo::Rect r = proposed;
    // Each step lands on a new place until the walk comes round again, so
    // one step more than there are windows finds a free place if there is
    // one; when every place on the way is taken, the last one is used.
    for (qsizetype steps = 0; steps <= occupied.size() && taken(r); ++steps) {
        r.x += kCascadeStep;
        r.y -= kCascadeStep;
        if (r.maxX() > visible.maxX() || r.minY() < visible.minY()) {
            r.x = visible.minX();
            r.y = visible.maxY() - r.height;
        }
    }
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
