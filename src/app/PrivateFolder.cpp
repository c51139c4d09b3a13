// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace privatefolder {

namespace {

// Finds or makes a folder that belongs to one user and is closed to group and others.
// runtimeFolder() offers its candidates in order to ensure(), which judges a path with check(),
// creates the folder or tightens its mode where that can help, and judges it again. The last
// verdict decides, and describe() turns it into the reason that callers get.
QString describe(const QString &path, Verdict verdict)
{
    switch (verdict) {
    case Verdict::Usable:
        return QString();
    case Verdict::Missing:
        return QStringLiteral("%1 could not be made").arg(path);
    case Verdict::NotAFolder:
        return QStringLiteral("%1 is not a folder").arg(path);
    case Verdict::Link:
        return QStringLiteral("%1 is a symbolic link").arg(path);
    case Verdict::OtherOwner:
        return QStringLiteral("%1 belongs to another user").arg(path);
    case Verdict::OpenToOthers:
        return QStringLiteral("%1 is open to other users").arg(path);
    }
    return QString();
}

// Falls back to the number when the user has no entry or an empty name, so the folder name built
// from it still differs by user.
QString userName(uid_t uid)
{
    if (const passwd *pw = ::getpwuid(uid); pw && pw->pw_name && *pw->pw_name)
        return QFile::decodeName(pw->pw_name);
    return QString::number(uid);
}

} // namespace

Verdict check(const QString &path, uid_t uid)
{
    struct stat st = {};
    // lstat() looks at the link itself, where stat() would judge its target. Any failure counts as
    // Missing, not just an absent path.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Verdict::Missing;
    if (S_ISLNK(st.st_mode))
        return Verdict::Link;
    if (!S_ISDIR(st.st_mode))
        return Verdict::NotAFolder;
    if (st.st_uid != uid)
        return Verdict::OtherOwner;
    // Tests every group and other bit: 0755 & 077 leaves 055 and is refused, 0700 leaves 0 and
    // passes.
    if ((st.st_mode & 077) != 0)
        return Verdict::OpenToOthers;
    return Verdict::Usable;
}

bool ensure(const QString &path, uid_t uid, QString *why)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        if (why)
            *why = QStringLiteral("no absolute folder given");
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    Verdict verdict = check(path, uid);
    if (verdict == Verdict::Missing) {
        // The parents are made as usual; only the last one is ours alone.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // EEXIST means something appeared after the first check; the check below then judges it
        // like any folder found there.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            if (why)
                *why =
                    QStringLiteral("%1 could not be made: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        verdict = check(path, uid);
    }
    // check() tests the owner before the mode, so this verdict is given only for the user's own
    // folder.
    if (verdict == Verdict::OpenToOthers && ::chmod(native.constData(), 0700) == 0)
        verdict = check(path, uid);
    // Usable is described by an empty string, so success clears the caller's reason.
    if (why)
        *why = describe(path, verdict);
    return verdict == Verdict::Usable;
}

QString runtimeFolder(QString *why)
{
    const uid_t uid = ::getuid();
    QStringList candidates;
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unset variable reads as an empty string, which is not absolute, so it adds no candidate.
    if (QDir::isAbsolutePath(xdg))
        candidates << QDir::cleanPath(xdg);
    candidates << QDir::tempPath() + QStringLiteral("/runtime-") + userName(uid);
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    candidates << QDir::cleanPath(cache) + QStringLiteral("/Veltrop/run");
    QStringList refused;
    for (const QString &candidate : std::as_const(candidates)) {
        QString reason;
        if (ensure(candidate, uid, &reason))
            return candidate;
        refused << reason;
    }
    // Filled only when all candidates were refused; on success the caller's string is left as it
    // was.
    if (why)
        *why = refused.join(QStringLiteral("; "));
    return QString();
}

} // namespace privatefolder
