// SPDX-License-Identifier: GPL-3.0-or-later
// The store's side of sharing the notes file with other programs: merging
// what they wrote, and putting deleted notes back.
#include "models/NoteStore.h"

#include "models/NoteMerge.h"
#include "models/NotesFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

void NoteStore::rememberFileState(const QByteArray &bytes, const QList<Note> &notes)
{
    m_fileBytes = bytes;
    m_fileNotes = notes;
}

void NoteStore::setEditingNotesSource(std::function<QSet<QUuid>()> source)
{
    m_editingNotes = std::move(source);
}

void NoteStore::absorbExternalChanges()
{
    if (mergeFileChanges())
        scheduleSave();
}

bool NoteStore::mergeFileChanges()
{
    if (m_saveFilePath.isEmpty())
        return false;
    QFile file(m_saveFilePath);
    // Only a notes file is ever read, merged or set aside; anything else in
    // its place (a folder, say) is left alone, and writing reports it.
    if (file.exists() && !QFileInfo(m_saveFilePath).isFile())
        return false;
    if (!file.exists()) {
        // Removed by someone else (or never written): ours is written again.
        if (!m_fileBytes.isEmpty() || !m_fileNotes.isEmpty()) {
            rememberFileState({}, {});
            return true;
        }
        return false;
    }
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFile::NoError) {
        // Unreadable right now: as at start, it is kept aside before any write.
        m_mustPreserveUnreadable = true;
        return false;
    }
    if (bytes == m_fileBytes)
        return false; // what we last read or wrote
    if (bytes.isEmpty()) {
        // Holds nothing: no reason to delete every note here. Ours goes back in.
        rememberFileState({}, {});
        return true;
    }
    std::optional<QList<Note>> disk = notesfile::decode(bytes);
    if (!disk) {
        // Never merged, never overwritten unseen: moved aside by the next save.
        qWarning("Veltrop: %s was changed by another program and cannot be read; it will be kept aside.",
                 qUtf8Printable(m_saveFilePath));
        m_mustPreserveUnreadable = true;
        m_fileBytes = bytes; // not looked at again until it changes once more
        return true;
    }

    const QSet<QUuid> editing = m_editingNotes ? m_editingNotes() : QSet<QUuid>();
    notemerge::Result merged = notemerge::merge(m_fileNotes, m_notes, *disk, editing);
    const bool differsFromDisk = merged.notes != *disk;
    rememberFileState(bytes, *disk);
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
    return differsFromDisk;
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
