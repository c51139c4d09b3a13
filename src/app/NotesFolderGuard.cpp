// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/NotesFolderGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Takes an exclusive flock on the folder of the notes file, and on the link target's folder when
// the file is a link, and keeps the descriptors open because the locks live as long as they do.
// The constructor resolves the folders and passes them to hold(), which locks one folder and
// lowers the state when that fails. follow() later compares the path with the stored device and
// inode and locks a folder that has replaced the first. The destructor closes every descriptor,
// which ends the locks.
NotesFolderGuard::NotesFolderGuard(const QString &notesFile)
{
    if (notesFile.isEmpty())
        return;
    const QFileInfo file(notesFile);
    QDir().mkpath(file.absolutePath());
    m_folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (m_folder.isEmpty())
        return;
    QStringList folders{m_folder};
    // A linked notes file is written where it really lives: hold that folder too.
    if (file.isSymLink()) {
        // canonicalFilePath() is empty for a link whose target does not exist yet, so the raw
        // target then gives the folder.
        const QString real = file.exists() ? file.canonicalFilePath() : file.symLinkTarget();
        const QString realFolder = QFileInfo(QFileInfo(real).absolutePath()).canonicalFilePath();
        if (!realFolder.isEmpty() && realFolder != m_folder)
            folders << realFolder;
    }
    // Set before the loop because hold() only ever lowers it.
    m_state = State::Held;
    for (const QString &folder : std::as_const(folders)) {
        if (!hold(folder))
            break;
    }
}

NotesFolderGuard::~NotesFolderGuard()
{
    for (const int fd : std::as_const(m_fds))
        ::close(fd);
}

bool NotesFolderGuard::hold(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        qWarning("Veltrop: cannot open %s to guard the notes: %s", qUtf8Printable(folder), std::strerror(errno));
        m_state = State::Unguarded;
        return false;
    }
    m_fds.append(fd);
    // True for the first folder only, so the key, device and inode describe the notes folder and
    // not the link target's.
    if (m_key.isEmpty()) {
        m_key = QStringLiteral("folder:") + folder;
        struct stat st = {};
        if (::fstat(fd, &st) == 0) {
            m_device = quint64(st.st_dev);
            m_inode = quint64(st.st_ino);
        }
    }
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return true;
    if (errno == EWOULDBLOCK) {
        m_state = State::Taken;
        return false;
    }
    // Some network file systems have no locks; the notes still work, unguarded.
    qWarning("Veltrop: cannot lock %s to guard the notes: %s", qUtf8Printable(folder), std::strerror(errno));
    if (m_state == State::Held)
        m_state = State::Unguarded;
    // Going on lets a second folder still turn Unguarded into Taken.
    return true;
}

void NotesFolderGuard::follow()
{
    if (m_state != State::Held || m_folder.isEmpty())
        return;
    struct stat st = {};
    if (::stat(QFile::encodeName(m_folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return; // gone for now: the next save makes it again
    if (quint64(st.st_dev) == m_device && quint64(st.st_ino) == m_inode)
        return;
    const int fd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened = {};
    // The identity is read from the open descriptor, since the path may have changed hands after
    // the stat above.
    if (::fstat(fd, &opened) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Another copy took the new folder first; the instance lock still
        // hands later launches to us.
        ::close(fd);
        // m_device and m_inode keep their old values, so the next call tries again.
        return;
    }
    m_fds.append(fd);
    m_device = quint64(opened.st_dev);
    m_inode = quint64(opened.st_ino);
}
