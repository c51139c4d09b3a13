// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/NoteMetrics.h"
#include "platform/Geometry.h"

#include <QRectF>

#include <QList>

#include <optional>

// Where note windows, the format panel and the all-notes panel go, as plain
// arithmetic in screen points (origin bottom-left of the primary screen, y up).
// Nothing here touches a window, so every rule is testable as numbers.
namespace placement {

using notemetrics::kCascadeStep;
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
inline constexpr double kNewNoteGap = 12;
// Used when no screen is known at all.
inline constexpr geo::Rect kFallbackVisibleFrame{0, 0, 1440, 900};
inline constexpr double kFallbackScreenLimit = 900;

// A window of the given size centred on a visible frame.
geo::Rect centred(geo::Size size, const geo::Rect &visible);

// Opening a note from the all-notes panel: 28 right and 28 down from the
// source window, same size, held on screen (left, then right edge winning,
// then bottom; the top is not limited). No visible frame: no limits.
geo::Rect cascade(const geo::Rect &source, std::optional<geo::Rect> visible);

// "New note" from a note's toolbar: 12 to the right of the current window, or
// 12 to its left when it would cross the visible frame's right edge, never
// left of the visible frame; top edges aligned; 320 x 180.
geo::Rect newNoteFrame(const geo::Rect &current, const geo::Rect &visible);

// Whether a window at `origin` holds the place `r` would take: any window
// less than one cascade step away each way does (a window moved a little off
// a place still covers it).
bool isPlaceTaken(const geo::Rect &r, const QList<geo::Point> &occupied);

// Where a new note goes: at `proposed`, unless one of `occupied` (origins of
// our windows) is on that place already (see isPlaceTaken); then one step
// right and one down, again and again, back to the visible area's top-left
// corner whenever a step would leave it.
geo::Rect cascadeNewNote(const geo::Rect &proposed, const QList<geo::Point> &occupied, const geo::Rect &visible);

// A note window never gets smaller than 320 x 180; growing keeps x and the top edge.
geo::Size minimumSize(geo::Size proposed);
geo::Rect constrainToMinimum(const geo::Rect &proposed);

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
