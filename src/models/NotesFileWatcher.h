// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/NoteStore.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

class QFileSystemWatcher;

// Watches the notes file and its folder for changes made by other programs
// (a sync tool, an editor, another machine's copy of Veltrop) and has the
// store merge them once the file has been quiet for kSettleDelay, so a burst
// of writes is merged once. The folder is watched too: a program that saves
// atomically replaces the file, which ends a watch on the file itself.
// Our own saves also wake it; the store sees its own bytes and does nothing.
class NotesFileWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSettleDelay{300};

    // timer: the settle timer (a real one when null).
    explicit NotesFileWatcher(NoteStore *store, std::unique_ptr<SaveTimer> timer = nullptr, QObject *parent = nullptr);
    ~NotesFileWatcher() override;

    // Something in the folder or the file changed (the file system watcher
    // calls it; tests may too): the settle delay starts again.
    void noteChange();
    bool isSettling() const;
    QStringList watchedPaths() const;

private:
    void settled();
    void watchFile();

    QPointer<NoteStore> m_store;
    std::unique_ptr<SaveTimer> m_timer;
    QFileSystemWatcher *m_watcher = nullptr;
    QString m_filePath;
};
