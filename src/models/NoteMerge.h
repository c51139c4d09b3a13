// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/Note.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <functional>

// Three-way merge of the notes list with a version of the notes file that
// another program wrote, note by note (by id). `base` is the list the file
// held when we last read or wrote it, `ours` the list in memory now, `disk`
// what the file holds now.
//
//  - changed on one side only: that side's version;
//  - changed on both sides: each member from the side that changed it; when
//    both changed the text differently, ours is kept and the disk version is
//    added as a new note (same colour and timestamps, fresh id), so nothing
//    typed anywhere is lost;
//  - added on disk: added; deleted on disk and unchanged here: deleted;
//    deleted on disk but changed here: kept;
//  - deleted here but changed on disk: the disk version comes back (someone
//    edited it after we deleted it); deleted here and unchanged on disk: gone.
//
// `editing` names notes the user is typing in: their text counts as changed
// here even when it still equals the base, so it is never replaced under them.
// It does not keep a note deleted on disk: having the keyboard is no edit.
namespace notemerge {

struct Result
{
    QList<Note> notes;
    // New in the list: added on disk, brought back, and conflict copies.
    QList<QUuid> added;
    // Conflict copies only (also in `added`).
    QList<QUuid> copies;
    // Gone from the list because they were deleted on disk.
    QList<QUuid> removed;
    // Kept notes whose value changed.
    QList<QUuid> updated;
};

using IdSource = std::function<QUuid()>;
// Whether this exact version of a note (every member) was in the notes file
// as this machine read or wrote it before (see WrittenVersions).
using KnownVersion = std::function<bool(const Note &)>;

// Order: ours, with conflict copies just before the note they copy, and notes
// added on disk right after the note they follow on disk (first when none).
//
// With `known`, a disk version this machine had before and has since changed
// or deleted is stale (an older copy of the file put back, as sync tools do
// to resolve a conflict): ours stands, and it is no edit from elsewhere.
// Without history to tell, a disk text older than the base's (an earlier
// update time) is kept beside ours as a copy, never taken in its place. A
// file holding either is an old file: the notes it lacks are kept, not deleted.
Result merge(const QList<Note> &base, const QList<Note> &ours, const QList<Note> &disk, const QSet<QUuid> &editing = {},
             const IdSource &newId = {}, const KnownVersion &known = {});

} // namespace notemerge
