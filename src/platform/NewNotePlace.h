// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/NoteMetrics.h"
#include "platform/Geometry.h"

#include <QList>

#include <optional>

// Where a new note window goes, every way one comes about, as plain
// arithmetic in screen points (origin bottom-left of the primary screen, y up).
// Here, below the panel and the windows, so both take it from one place.
namespace newnote {

// A new note is notemetrics::kNoteWidth × kNoteHeight; every cascade moves
// by notemetrics::kCascadeStep. The gap beside the current note:
inline constexpr double kGapBeside = 12;

// A new note centred on a visible frame.
geo::Rect centredOn(const geo::Rect &visible);

// Opening a note from the all-notes panel: one step right and one down from
// the source window, same size, held on screen (left, then right edge
// winning, then bottom; the top is not limited). No visible frame: no limits.
geo::Rect besideSource(const geo::Rect &source, std::optional<geo::Rect> visible);

// "New note" from a note's toolbar: 12 to the right of the current window, or
// 12 to its left when it would cross the visible frame's right edge, never
// left of the visible frame; top edges aligned; new-note size.
geo::Rect besideCurrent(const geo::Rect &current, const geo::Rect &visible);

// The fresh note that replaces a deleted one: the old window's left edge and
// top edge, at the size of a new note.
geo::Rect inPlaceOf(const geo::Rect &oldFrame);

// Whether a window at `origin` holds the place `r` would take: any window
// less than one cascade step away each way does (a window moved a little off
// a place still covers it).
bool isPlaceTaken(const geo::Rect &r, const QList<geo::Point> &occupied);

// Where a new note goes: at `proposed`, unless one of `occupied` (origins of
// our windows) is on that place already (see isPlaceTaken); then one step
// right and one down, again and again, back to the visible area's top-left
// corner whenever a step would leave it.
geo::Rect offTakenPlaces(const geo::Rect &proposed, const QList<geo::Point> &occupied, const geo::Rect &visible);

} // namespace newnote
