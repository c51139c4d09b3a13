// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/Note.h"
#include "models/NoteMetrics.h"
#include "platform/Geometry.h"

#include <QRect>
#include <QUuid>

#include <optional>

class NoteStore;
class NoteWindowRegistry;

// The all-notes panel's measurements and the arithmetic built on them.
namespace allnotes {

inline constexpr int kPanelWidth = 280;
inline constexpr int kMaxPanelHeight = 240;
using notemetrics::kCornerRadius;
inline constexpr int kRowHeight = 52;
// Three and a half rows; the list scrolls beyond.
inline constexpr int kMaxListHeight = 184;
// The search band (36) with the margins above and below it (8 + 8).
inline constexpr int kSearchBandHeight = 36;
inline constexpr int kOuterMargin = 8;
inline constexpr int kSearchAreaHeight = kSearchBandHeight + 2 * kOuterMargin;
inline constexpr int kListGap = 4;

// The height of the list itself for n listed notes (0 when none).
int listHeight(int listedNotes);

// The panel height the content needs for n listed notes.
int panelHeight(int listedNotes);

// The panel's new geometry (Qt coordinates, y down) when the content asks for
// `requestedHeight`: clamped to the maximum, top edge and width held. None when
// the change is a point or less.
std::optional<QRect> heightAdjusted(const QRect &current, double requestedHeight);

// Deletes a note from the list: its window closes; when it was the note the
// panel was opened from, a fresh empty note takes that window's place, behind
// the panel and without the keyboard (its id goes to `replacement`).
// Returns the frame its window had (none when it had no window).
std::optional<geo::Rect> deleteListedNote(NoteStore &store, NoteWindowRegistry &registry, const QUuid &noteID,
                                          const QUuid &sourceNoteID, QUuid *replacement = nullptr);

// Takes back the fresh note that replaced a deleted one, when it is still
// untouched: its window closes and it leaves no trace in Recently Deleted.
// False when it was written in (it stays).
bool dropUntouchedReplacement(NoteStore &store, NoteWindowRegistry &registry, const QUuid &replacement);

// The height of the message shown when no note is listed, and of the
// confirmation strip.
inline constexpr int kMessageHeight = 32;
inline constexpr int kConfirmHeight = 36;

} // namespace allnotes
