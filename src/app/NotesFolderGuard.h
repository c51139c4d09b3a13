// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

// Holds the folder of the notes file for the life of the process, so that
// two running copies never write the same notes: an exclusive flock on the
// folder itself. It follows what the folder really is, not how its path is
// written (a symlinked folder or another runtime folder can't get around
// it), adds no file to a folder that users sync to other machines, and goes
// with the process however it ends. When notes.json is a link into another
// folder, that folder is held too.
class NotesFolderGuard
{
public:
    enum class State {
        Held,      // this process now owns the notes
        Taken,     // another running process owns them
        Unguarded, // no folder, or its file system has no locks: run without the guard
    };

    // notesFile: the path of the notes file; its folder is made when missing.
    explicit NotesFolderGuard(const QString &notesFile);
    ~NotesFolderGuard();
    NotesFolderGuard(const NotesFolderGuard &) = delete;
    NotesFolderGuard &operator=(const NotesFolderGuard &) = delete;

    State state() const { return m_state; }
    // The notes folder as it really is (symbolic links resolved).
    QString folder() const { return m_folder; }
    // Names the notes folder the same however its path is written (its real
    // path, which stays when the folder is deleted and made again); empty
    // when there is no folder.
    QString key() const { return m_key; }
    // The folder was deleted and made again (or replaced) while held: holds
    // the one now at its path too, so that a copy started meanwhile from
    // another session finds it taken. Cheap when nothing changed.
    void follow();

private:
    bool hold(const QString &folder);

    State m_state = State::Unguarded;
    QString m_folder;
    QString m_key;
    QList<int> m_fds;
    // Device and inode of the folder held last.
    quint64 m_device = 0;
    quint64 m_inode = 0;
};
