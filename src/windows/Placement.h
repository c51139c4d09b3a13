// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/NoteMetrics.h"
#include "platform/Geometry.h"
#include "platform/NewNotePlace.h"

#include <QRectF>

#include <QList>

#include <optional>

// How note windows are sized and kept in reach, and where the format panel
// and the all-notes panel go, as plain arithmetic in screen points (origin
// bottom-left of the primary screen, y up). "Visible" areas are screens
// without their panels and docks. Where a new note goes: NewNotePlace.h.
// Nothing here touches a window, so every rule is testable as numbers.
namespace placement {

using notemetrics::kFooterHeight;
using notemetrics::kHeaderHeight;
using notemetrics::kNoteHeight;
using notemetrics::kNoteWidth;
inline constexpr double kWebLeft = notemetrics::kContentInset;
inline constexpr double kBarH = notemetrics::kFormatPanelHeight;
inline constexpr double kBarHalfW = notemetrics::kFormatPanelWidth / 2.0;
// The window's three buttons with the room around them that takes their
// presses: x and y (down from the window's top-left) of its far corner.
inline constexpr double kWindowButtonsRight = 78;
inline constexpr double kWindowButtonsBottom = 34;
// Used when no screen is known at all.
inline constexpr geo::Rect kFallbackVisibleFrame{0, 0, 1440, 900};
inline constexpr double kFallbackScreenLimit = 900;

// A note window never gets smaller than 320 x 180; growing keeps x and the top edge.
geo::Size minimumSize(geo::Size proposed);
geo::Rect constrainToMinimum(const geo::Rect &proposed);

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

// The height a note window aims for: content + header + footer, capped by the
// screen, never below the minimum.
double fitTargetHeight(double editorHeight, double screenLimit, double minimumHeight = kNoteHeight);

// The format panel's frame for a selection reported by the editor page
// (selection in the editor's own coordinates: origin top-left, y down).
// Above the selection, else below it; never over the window's buttons: it
// moves right of them, or below the selection where the window is too narrow.
geo::Rect formatPanelFrame(const geo::Rect &window, const QRectF &selection);

// The all-notes panel's origin. The toolbar request centres it on the source
// window's middle without holding its left edge; the search request keeps the
// left and bottom edges inside the visible frame. No source: centred on screen.
geo::Point allNotesOriginForToolbar(std::optional<geo::Rect> source, geo::Size panel, const geo::Rect &visible);
geo::Point allNotesOriginForSearch(std::optional<geo::Rect> source, geo::Size panel, const geo::Rect &visible);

} // namespace placement

// The height-fitting state of one note window: the window follows the height
// of its content, unless the user has made it shorter by hand; it follows
// again once the content fits within 2 points of what the user left.
class WindowFitting
{
public:
    double currentEditorHeight = notemetrics::kMinEditorHeight;
    bool isHeightManuallyReduced = false;

    // Records the new content height and answers the frame the window should
    // take now (top edge held), or nothing when it keeps its frame. Without a
    // window the height is still recorded.
    std::optional<geo::Rect> resizeToFit(double editorHeight, std::optional<geo::Rect> frame, double screenLimit,
                                         double minimumHeight = placement::kNoteHeight);

    // A resize not made by resizeToFit (the user's): is the window now
    // shorter than its content needs?
    void userResized(double newFrameHeight);

    double desiredHeight() const { return currentEditorHeight + placement::kHeaderHeight + placement::kFooterHeight; }
};
