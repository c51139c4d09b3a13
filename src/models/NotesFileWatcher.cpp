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
    m_watcher->addPath(folder);
    watchFile();
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &NotesFileWatcher::noteChange);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &NotesFileWatcher::noteChange);
}

NotesFileWatcher::~NotesFileWatcher()
{
    m_timer->cancel();
}

void NotesFileWatcher::watchFile()
{
    // A replaced file is a new file: its watch must be set again.
    if (!m_filePath.isEmpty() && QFileInfo::exists(m_filePath) && !m_watcher->files().contains(m_filePath))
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
