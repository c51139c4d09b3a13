// SPDX-License-Identifier: GPL-3.0-or-later
#include "allnotes/PanelLayout.h"

#include "allnotes/NoteWindowRegistry.h"
#include "models/NoteStore.h"
#include "platform/NewNotePlace.h"

#include <algorithm>
#include <cmath>

namespace allnotes {

int listHeight(int listedNotes)
{
    if (listedNotes <= 0)
        return 0;
    // Past four rows 52 × n no longer matters and could overflow.
    return std::min(kRowHeight * std::min(listedNotes, 4), kMaxListHeight);
}

int panelHeight(int listedNotes)
{
    if (listedNotes <= 0)
        return kSearchAreaHeight;
    return std::min(listHeight(listedNotes) + kListGap + kSearchAreaHeight, kMaxPanelHeight);
}

std::optional<QRect> heightAdjusted(const QRect &current, double requestedHeight)
{
    if (!std::isfinite(requestedHeight))
        return std::nullopt;
    const double clamped = std::min(requestedHeight, double(kMaxPanelHeight));
    if (std::abs(clamped - current.height()) <= 1)
        return std::nullopt;
    const int height = std::max(1, int(std::lround(clamped)));
    return QRect(current.x(), current.y(), current.width(), height);
}

std::optional<geo::Rect> deleteListedNote(NoteStore &store, NoteWindowRegistry &registry, const QUuid &noteIDRef,
                                          const QUuid &sourceNoteID, QUuid *replacement)
{
    // A copy: the caller's id may live in the very list the store is about to change.
    const QUuid noteID = noteIDRef;
    const bool isSource = noteID == sourceNoteID;
    const std::optional<geo::Rect> oldFrame = registry.frameFor(noteID);
    store.deleteNote(noteID);
    registry.close(noteID);
    if (!isSource)
        return oldFrame;
    const Note fresh = store.createNote();
    if (replacement)
        *replacement = fresh.id;
    // In the background: the panel keeps the keyboard for Ctrl+Z and stays in sight.
    registry.openInBackground(fresh, oldFrame ? std::optional(newnote::inPlaceOf(*oldFrame)) : std::nullopt);
    return oldFrame;
}

bool dropUntouchedReplacement(NoteStore &store, NoteWindowRegistry &registry, const QUuid &replacementRef)
{
    const QUuid replacement = replacementRef;
    const std::optional<Note> note = store.note(replacement);
    if (!note || !note->content.isEmpty())
        return false;
    registry.close(replacement);
    store.deleteNote(replacement);
    // Never written in: nothing to keep among the deleted notes.
    store.deletedNotes()->take(replacement);
    return true;
}

} // namespace allnotes
