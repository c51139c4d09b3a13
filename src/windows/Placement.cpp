// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/Placement.h"

#include <algorithm>
#include <cmath>

namespace placement {

geo::Rect centred(geo::Size size, const geo::Rect &visible)
{
    return {visible.midX() - size.width / 2, visible.midY() - size.height / 2, size.width, size.height};
}

geo::Rect cascade(const geo::Rect &source, std::optional<geo::Rect> visible)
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

geo::Rect newNoteFrame(const geo::Rect &current, const geo::Rect &visible)
{
    double x = current.maxX() + kNewNoteGap;
    if (x + kNoteWidth > visible.maxX())
        x = current.minX() - kNewNoteGap - kNoteWidth;
    if (x < visible.minX())
        x = visible.minX();
    return {x, current.maxY() - kNoteHeight, kNoteWidth, kNoteHeight};
}

bool isPlaceTaken(const geo::Rect &r, const QList<geo::Point> &occupied)
{
    return std::any_of(occupied.begin(), occupied.end(), [&r](const geo::Point &p) {
        return std::abs(r.x - p.x) < kCascadeStep && std::abs(r.y - p.y) < kCascadeStep;
    });
}

geo::Rect cascadeNewNote(const geo::Rect &proposed, const QList<geo::Point> &occupied, const geo::Rect &visible)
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

geo::Size minimumSize(geo::Size proposed)
{
    return {std::max(proposed.width, kNoteWidth), std::max(proposed.height, kNoteHeight)};
}

geo::Rect constrainToMinimum(const geo::Rect &proposed)
{
    const geo::Size s = minimumSize({proposed.width, proposed.height});
    return {proposed.x, proposed.maxY() - s.height, s.width, s.height};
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
