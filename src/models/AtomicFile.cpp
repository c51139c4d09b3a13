// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace atomicfile {
namespace {

Result failure(int code, const QString &what)
{
    return {false, code, what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code))};
}

int openNew(const QByteArray &path)
{
    int fd;
    do
        fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Every byte or an error: a write may take only part of what it is given.
int writeAll(int fd, QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(std::min<qsizetype>(left, qsizetype(1) << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC; // no progress on a regular file: no room for more
        p += n;
        left -= n;
    }
    return 0;
}

int syncFile(int fd)
{
#ifdef __APPLE__
    // fsync only hands the data to the drive; this asks the drive to keep it.
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return 0;
#endif
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Writes, syncs and closes fd; on any fault removes the new file at path.
Result finish(int fd, const QByteArray &path, QByteArrayView bytes, const QString &shownPath)
{
    int code = writeAll(fd, bytes);
    QString what = QStringLiteral("writing %1").arg(shownPath);
    if (code == 0) {
        code = syncFile(fd);
        what = QStringLiteral("syncing %1").arg(shownPath);
    }
    // close reports late write errors on some file systems (NFS): it counts too.
    if (::close(fd) != 0 && code == 0 && errno != EINTR) {
        code = errno;
        what = QStringLiteral("closing %1").arg(shownPath);
    }
    if (code != 0) {
        ::unlink(path.constData());
        return failure(code, what);
    }
    return {true, 0, QString()};
}

void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The rename is done; some file systems cannot sync a folder, which loses nothing now.
    (void)syncFile(fd);
    ::close(fd);
}

// A file moved aside is reported once, here, whoever moved it.
QString keptAs(const QString &path, const QString &target)
{
    qWarning("Veltrop: %s could not be read; it was kept as %s.", qUtf8Printable(path), qUtf8Printable(target));
    return target;
}

} // namespace

Identity identify(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
#ifdef __APPLE__
    const timespec modified = st.st_mtimespec, changed = st.st_ctimespec;
#else
    const timespec modified = st.st_mtim, changed = st.st_ctim;
#endif
    return {true,
            quint64(st.st_dev),
            quint64(st.st_ino),
            qint64(st.st_size),
            qint64(modified.tv_sec) * 1000000000 + modified.tv_nsec,
            qint64(changed.tv_sec) * 1000000000 + changed.tv_nsec};
}

Result replaceFile(const QString &path, QByteArrayView bytes, const std::function<bool()> &stillCurrent)
{
    QString target = path;
    const QFileInfo link(path);
    if (link.isSymLink())
        target = link.exists() ? link.canonicalFilePath() : link.symLinkTarget();
    const QFileInfo info(target);
    const QByteArray nativeTarget = QFile::encodeName(info.absoluteFilePath());

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // Hidden, and named after the file, so that a sync tool passing by
        // can tell what it is; removed again on every failure.
        temporary =
            QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".new-")
                              + QString::number(QRandomGenerator::global()->generate(), 36));
        fd = openNew(temporary);
        if (fd < 0 && errno != EEXIST)
            return failure(errno, QStringLiteral("creating a file in %1").arg(info.absolutePath()));
    }
    if (fd < 0)
        return failure(EEXIST, QStringLiteral("creating a file in %1").arg(info.absolutePath()));

    struct stat old = {};
    if (::stat(nativeTarget.constData(), &old) == 0)
        (void)::fchmod(fd, old.st_mode & 07777);

    Result result = finish(fd, temporary, bytes, info.absoluteFilePath());
    if (!result.ok)
        return result;
    if (stillCurrent && !stillCurrent()) {
        ::unlink(temporary.constData());
        return failure(ECANCELED, QStringLiteral("replacing %1").arg(info.absoluteFilePath()));
    }
    if (::rename(temporary.constData(), nativeTarget.constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return failure(code, QStringLiteral("replacing %1").arg(info.absoluteFilePath()));
    }
    syncFolder(QFile::encodeName(info.absolutePath()));
    return result;
}

Result createNewFile(const QString &path, QByteArrayView bytes)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = openNew(native);
    if (fd < 0)
        return failure(errno, QStringLiteral("creating %1").arg(path));
    Result result = finish(fd, native, bytes, path);
    if (result.ok)
        syncFolder(QFile::encodeName(QFileInfo(path).absolutePath()));
    return result;
}

Contents readFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    Contents read;
    if (file.open(QIODevice::ReadOnly))
        read.bytes = file.readAll();
    read.state = file.isOpen() && file.error() == QFile::NoError ? Contents::State::Read : Contents::State::Unreadable;
    return read;
}

QString moveAside(const QString &path, const QString &stamp, QString *error)
{
    const QString base = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 1; n < 1000; ++n) {
        const QString target = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        const QByteArray native = QFile::encodeName(target);
        // A hard link never replaces an existing name: nothing else is lost
        // however two of these race. Where links are refused, rename after a check.
        int code = 0;
        if (::link(QFile::encodeName(path).constData(), native.constData()) == 0) {
            if (::unlink(QFile::encodeName(path).constData()) == 0)
                return keptAs(path, target);
            code = errno;
            ::unlink(native.constData());
        } else if (errno == EEXIST) {
            continue;
        } else if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            continue;
        } else if (::rename(QFile::encodeName(path).constData(), native.constData()) == 0) {
            return keptAs(path, target);
        } else {
            code = errno;
        }
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(code));
        return QString();
    }
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(EEXIST));
    return QString();
}

int removeLeftovers(const QString &folder, const QStringList &names)
{
    QStringList patterns;
    for (const QString &name : names)
        patterns << QStringLiteral(".") + name + QStringLiteral(".new-*");
    const QDir dir(folder);
    int removed = 0;
    const QStringList found = dir.entryList(patterns, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : found) {
        if (::unlink(QFile::encodeName(dir.filePath(name)).constData()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace atomicfile
