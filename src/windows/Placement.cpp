// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/Placement.h"

#include <algorithm>
#include <cmath>

namespace placement {

geo::Size minimumSize(geo::Size proposed)
{
    return {std::max(proposed.width, kNoteWidth), std::max(proposed.height, kNoteHeight)};
}

geo::Rect constrainToMinimum(const geo::Rect &proposed)
{
    const geo::Size s = minimumSize({proposed.width, proposed.height});
    return {proposed.x, proposed.maxY() - s.height, s.width, s.height};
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

double fitTargetHeight(double editorHeight, double screenLimit, double minimumHeight)
{
    const double desired = editorHeight + kHeaderHeight + kFooterHeight;
    return std::max(minimumHeight, std::min(desired, screenLimit));
}

geo::Rect formatPanelFrame(const geo::Rect &window, const QRectF &selection)
{
    const double w = window.width;
    const double h = window.height;
    double centreX = selection.center().x() + kWebLeft;
    centreX = std::min(centreX, w - kBarHalfW);
    centreX = std::max(centreX, kBarHalfW);

    // Measured downward from the window's top edge.
    const double top = selection.top() + kHeaderHeight;
    const double bottom = selection.bottom() + kHeaderHeight;
    const double gap = 8;
    const double below = bottom + gap + kBarH / 2;
    double centreY = (top - gap - kBarH > 4) ? top - gap - kBarH / 2 : below;

    // The buttons stay reachable: a bar that would lie over them steps aside.
    if (centreY - kBarH / 2 < kWindowButtonsBottom && centreX - kBarHalfW < kWindowButtonsRight) {
        if (kWindowButtonsRight + 2 * kBarHalfW <= w)
            centreX = kWindowButtonsRight + kBarHalfW;
        else
            centreY = std::max(below, kWindowButtonsBottom + kBarH / 2);
    }

    return {window.x + centreX - kBarHalfW, window.y + (h - centreY) - kBarH / 2, 2 * kBarHalfW, kBarH};
}

geo::Point allNotesOriginForToolbar(std::optional<geo::Rect> source, geo::Size panel, const geo::Rect &visible)
{
    const double halfW = panel.width / 2;
    const double halfH = panel.height / 2;
    if (!source)
        return {visible.midX() - halfW, visible.midY() - halfH};
    // On screen whole, like the search's panel: a note near the left edge
    // would otherwise put the search field out of sight.
    const double x = std::max(std::min(source->midX() - halfW, visible.maxX() - panel.width), visible.minX());
    return {x, std::max(source->midY() - halfH, visible.minY())};
}

geo::Point allNotesOriginForSearch(std::optional<geo::Rect> source, geo::Size panel, const geo::Rect &visible)
{
    const double halfW = panel.width / 2;
    const double halfH = panel.height / 2;
    if (!source)
        return {visible.midX() - halfW, visible.midY() - halfH};
    const double x = std::max(std::min(source->midX() - halfW, visible.maxX() - panel.width), visible.minX());
    return {x, std::max(source->midY() - halfH, visible.minY())};
}

} // namespace placement

std::optional<geo::Rect> WindowFitting::resizeToFit(double editorHeight, std::optional<geo::Rect> frame,
                                                    double screenLimit, double minimumHeight)
{
    currentEditorHeight = editorHeight;
    if (!frame)
        return std::nullopt;

    const double target = placement::fitTargetHeight(editorHeight, screenLimit, minimumHeight);
    if (isHeightManuallyReduced) {
        if (frame->height + 2 < target)
            return std::nullopt; // the user's height stands
        isHeightManuallyReduced = false;
    }
    if (std::abs(frame->height - target) <= 1)
        return std::nullopt;

    // Top edge held: the window grows or shrinks downward.
    return geo::Rect{frame->x, frame->y + frame->height - target, frame->width, target};
}

void WindowFitting::userResized(double newFrameHeight)
{
    isHeightManuallyReduced = desiredHeight() - 2 > newFrameHeight;
}
