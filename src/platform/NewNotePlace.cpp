// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NewNotePlace.h"

#include <algorithm>
#include <cmath>

namespace newnote {

using notemetrics::kCascadeStep;
using notemetrics::kNoteHeight;
using notemetrics::kNoteWidth;

geo::Rect centredOn(const geo::Rect &visible)
{
    return {visible.midX() - kNoteWidth / 2, visible.midY() - kNoteHeight / 2, kNoteWidth, kNoteHeight};
}

geo::Rect besideSource(const geo::Rect &source, std::optional<geo::Rect> visible)
{
    geo::Rect r{source.x + kCascadeStep, source.y - kCascadeStep, source.width, source.height};
    if (visible) {
        r.x = std::max(r.x, visible->minX());
        // Checked after the left edge so the right edge wins for a window
        // wider than the screen.
        if (r.x > visible->maxX() - r.width)
            r.x = visible->maxX() - r.width;
        r.y = std::max(r.y, visible->minY());
    }
    return r;
}

geo::Rect besideCurrent(const geo::Rect &current, const geo::Rect &visible)
{
    double x = current.maxX() + kGapBeside;
    if (x + kNoteWidth > visible.maxX())
        x = current.minX() - kGapBeside - kNoteWidth;
    if (x < visible.minX())
        x = visible.minX();
    return {x, current.maxY() - kNoteHeight, kNoteWidth, kNoteHeight};
}

geo::Rect inPlaceOf(const geo::Rect &oldFrame)
{
    return {oldFrame.x, oldFrame.maxY() - kNoteHeight, kNoteWidth, kNoteHeight};
}

bool isPlaceTaken(const geo::Rect &r, const QList<geo::Point> &occupied)
{
    return std::any_of(occupied.begin(), occupied.end(), [&r](const geo::Point &p) {
        return std::abs(r.x - p.x) < kCascadeStep && std::abs(r.y - p.y) < kCascadeStep;
    });
}

geo::Rect offTakenPlaces(const geo::Rect &proposed, const QList<geo::Point> &occupied, const geo::Rect &visible)
{
    geo::Rect r = proposed;
    // Each step lands on a new place until the walk comes round again. One
    // window covers at most two neighbouring places, so two steps more than
    // twice the windows find a free place if there is one; when every place
    // on the way is taken, the last one is used.
    for (qsizetype steps = 0; steps <= 2 * occupied.size() + 1 && isPlaceTaken(r, occupied); ++steps) {
        r.x += kCascadeStep;
        r.y -= kCascadeStep;
        if (r.maxX() > visible.maxX() || r.minY() < visible.minY()) {
            r.x = visible.minX();
            r.y = visible.maxY() - r.height;
        }
    }
    return r;
}

} // namespace newnote
