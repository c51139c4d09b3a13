// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/NotesFileWatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

NotesFileWatcher::NotesFileWatcher(NoteStore *store, std::unique_ptr<SaveTimer> timer, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_timer(timer ? std::move(timer) : SaveTimer::create())
    , m_watcher(new QFileSystemWatcher(this))
{
    if (!store || store->saveFilePath().isEmpty())
        return;
    m_filePath = QFileInfo(store->saveFilePath()).absoluteFilePath();
    const QString folder = QFileInfo(m_filePath).absolutePath();
    QDir().mkpath(folder);
    watchFile();
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &NotesFileWatcher::noteChange);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this, folder](const QString &path) {
        // The parent matters only when the notes folder itself comes or goes.
        if (path == folder || !m_watcher->directories().contains(folder))
            noteChange();
    });
    // A save that made the folder again: watched from then on.
    connect(store, &NoteStore::saved, this, &NotesFileWatcher::watchFile);
}

NotesFileWatcher::~NotesFileWatcher()
{
    m_timer->cancel();
}

void NotesFileWatcher::watchFile()
{
    if (m_filePath.isEmpty())
        return;
    // A replaced file is a new file, and a folder removed and made again a new
    // folder: their watches must be set again. The folder's parent is watched
    // too, so that a folder made again by someone else is seen at once.
    const QString folder = QFileInfo(m_filePath).absolutePath();
    const QString parent = QFileInfo(folder).absolutePath();
    const QStringList directories = m_watcher->directories();
    for (const QString &path : {parent, folder}) {
        if (!directories.contains(path) && QFileInfo(path).isDir())
            m_watcher->addPath(path);
    }
    if (QFileInfo::exists(m_filePath) && !m_watcher->files().contains(m_filePath))
        m_watcher->addPath(m_filePath);
}

void NotesFileWatcher::noteChange()
{
    watchFile();
    m_timer->start(kSettleDelay, [this] { settled(); });
}

bool NotesFileWatcher::isSettling() const
{
    return m_timer->isPending();
}

QStringList NotesFileWatcher::watchedPaths() const
{
    return m_watcher->files() + m_watcher->directories();
}

void NotesFileWatcher::settled()
{
    watchFile();
    if (m_store)
        m_store->absorbExternalChanges();
}
