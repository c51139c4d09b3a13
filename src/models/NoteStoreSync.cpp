// SPDX-License-Identifier: GPL-3.0-or-later
// The store's side of sharing the notes file with other programs: merging
// what they wrote, and putting deleted notes back.
#include "models/NoteStore.h"

#include "models/NoteMerge.h"
#include "models/NotesFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

void NoteStore::rememberFileState(const QByteArray &bytes, const QList<Note> &notes)
{
    m_versions->recordNotes(notes, m_fileNotes);
    if (!bytes.isEmpty() && bytes != m_fileBytes)
        m_versions->recordFile(bytes);
    m_fileBytes = bytes;
    m_fileNotes = notes;
}

void NoteStore::setEditing(const QUuid &id, bool editing)
{
    if (editing)
        m_editing.insert(id);
    else
        m_editing.remove(id);
}

void NoteStore::absorbExternalChanges()
{
    switch (mergeFileChanges()) {
    case FileCheck::MustWrite:
        scheduleSave();
        break;
    case FileCheck::Wait:
        recheckLater();
        break;
    case FileCheck::Unchanged:
        break;
    }
}

void NoteStore::recheckLater()
{
    // A pending save merges first anyway.
    if (!m_timer->isPending())
        m_recheck->start(kRecheckDelay);
}

bool NoteStore::hasSettled(const QByteArray &bytes)
{
    const qint64 now = m_clock->monotonicMs();
    if (!m_unsettledSince || bytes != m_unsettledBytes) {
        m_unsettledBytes = bytes;
        m_unsettledSince = now;
    }
    return now - *m_unsettledSince >= kSettleWait.count();
}

NoteStore::FileCheck NoteStore::mergeFileChanges()
{
    if (m_saveFilePath.isEmpty())
        return FileCheck::Unchanged;
    // Taken before reading: a change after it shows as a change, never the other way.
    m_fileIdentity = atomicfile::identify(m_saveFilePath);
    QFile file(m_saveFilePath);
    // Only a notes file is ever read, merged or set aside; anything else in
    // its place (a folder, say) is left alone, and writing reports it.
    if (file.exists() && !QFileInfo(m_saveFilePath).isFile())
        return FileCheck::Unchanged;
    if (!file.exists()) {
        m_unsettledSince.reset();
        // Removed by someone else (or never written): ours is written again.
        if (!m_fileBytes.isEmpty() || !m_fileNotes.isEmpty()) {
            rememberFileState({}, {});
            return FileCheck::MustWrite;
        }
        return FileCheck::Unchanged;
    }
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFile::NoError) {
        // Unreadable right now: as at start, it is kept aside before any write.
        m_mustPreserveUnreadable = true;
        return FileCheck::Unchanged;
    }
    if (bytes == m_fileBytes) {
        m_unsettledSince.reset();
        return FileCheck::Unchanged; // what we last read or wrote
    }
    std::optional<QList<Note>> disk;
    if (!bytes.isEmpty())
        disk = notesfile::decode(bytes);
    if (!disk) {
        // Another program may be writing it in place right now (truncated,
        // then filled): never taken as everything deleted, never written over
        // until it has stayed so for a while.
        if (!hasSettled(bytes))
            return FileCheck::Wait;
        m_unsettledSince.reset();
        if (bytes.isEmpty()) {
            // Holds nothing: no reason to delete every note here. Ours goes back in.
            rememberFileState({}, {});
            return FileCheck::MustWrite;
        }
        // Never merged, never overwritten unseen: moved aside by the next save.
        qWarning("Veltrop: %s was changed by another program and cannot be read; it will be kept aside.",
                 qUtf8Printable(m_saveFilePath));
        m_mustPreserveUnreadable = true;
        m_fileBytes = bytes; // not looked at again until it changes once more
        return FileCheck::MustWrite;
    }
    m_unsettledSince.reset();
    if (m_versions->knowsFile(bytes)) {
        // A whole file we had before, put back by a sync tool: nothing in it is
        // news, and what changed since is ours to write again.
        qWarning("Veltrop: %s was replaced by an older copy of itself; the newer notes are kept.",
                 qUtf8Printable(m_saveFilePath));
        m_fileBytes = bytes;
        return FileCheck::MustWrite;
    }
    // Two notes with one id would be one note here; both are kept.
    const bool renamed = giveDuplicatesNewIds(*disk) > 0;

    notemerge::Result merged = notemerge::merge(m_fileNotes, m_notes, *disk, m_editing, {},
                                                [this](const Note &n) { return m_versions->knows(n); });
    const bool differsFromDisk = renamed || merged.notes != *disk;
    rememberFileState(bytes, *disk);
    setSideFileFailure(m_versions->filePath(), m_versions->save());
    for (const QUuid &id : std::as_const(merged.removed)) {
        if (const int i = indexOf(id); i >= 0) {
            const QUuid next = i + 1 < m_notes.size() ? m_notes.at(i + 1).id : QUuid();
            m_deleted->add({m_notes.at(i), m_clock->now(), i, next});
        }
    }
    if (merged.notes != m_notes) {
        // One change for the whole list; views rebuild from it.
        emit notesAboutToChange();
        m_notes = std::move(merged.notes);
        emit notesChanged();
        // Then each changed note on its own, for those that follow one note.
        for (const QUuid &id : std::as_const(merged.updated)) {
            const int i = indexOf(id);
            if (i < 0)
                continue;
            emit notesAboutToChange();
            emit noteUpdated(i, id);
            emit notesChanged();
        }
        for (const QList<QUuid> *ids : {&merged.updated, &merged.added, &merged.removed}) {
            for (const QUuid &id : *ids)
                emit noteChanged(id);
        }
    }
    if (!merged.added.isEmpty() || !merged.removed.isEmpty())
        emit externalChangesMerged(merged.added, merged.removed);
    return differsFromDisk ? FileCheck::MustWrite : FileCheck::Unchanged;
}

bool NoteStore::restoreNote(const DeletedNote &entry)
{
    if (indexOf(entry.note.id) >= 0)
        return false;
    int at = entry.before.isNull() ? -1 : indexOf(entry.before);
    if (at < 0)
        at = std::clamp(entry.index, 0, int(m_notes.size()));
    emit notesAboutToChange();
    m_notes.insert(at, entry.note);
    scheduleSave();
    emit noteInserted(at, entry.note.id);
    emit notesChanged();
    emit noteChanged(entry.note.id);
    return true;
}
