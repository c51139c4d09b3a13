// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

class NoteStore;

// Rescue files (notes.json.unsaved-<time>, written when a final save failed)
// are told about once, at the next start: where they are, with the offer to
// open their folder or to bring their notes back in. Which were told about
// is kept in the state folder, apart from the notes.
namespace rescuenotice {

// Rescue files in the given folders (the notes folder, the rescue folder),
// oldest first.
QStringList findRescueFiles(const QStringList &folders);

// Of `files`, those not yet told about, by the record at `recordPath`.
QStringList unannounced(const QStringList &files, const QString &recordPath);
// Adds `files` to the record; false when it could not be written.
bool markAnnounced(const QStringList &files, const QString &recordPath);
// The record's default place: the rescue folder's "rescues-announced".
QString defaultRecordPath();

// Adds the notes of the rescue files to the store as new notes, with their
// text and colour; a note whose text the store holds already is left out.
// Returns the notes added; `unreadable` gets the files it could not read.
QList<QUuid> bringBack(const QStringList &files, NoteStore &store, QStringList *unreadable = nullptr);

QString message(const QStringList &files);

} // namespace rescuenotice
