// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// Writing files so that a fault (a full disk, a read-only file, a crash) never
// leaves a half-written or empty file where a good one was. Writes go straight
// to the file descriptor, unbuffered, and every step's result is checked: a
// short write, a failed sync or a failed close stops the save.
namespace atomicfile {

struct Result
{
    bool ok = false;
    int errorCode = 0; // errno of the step that failed
    QString error;     // what failed and why, for the user
};

// Replaces path with bytes: they are written to a new file beside the one they
// replace, synced, and only then renamed over it, so the old content stays until
// the new is complete. Through a symbolic link the file it points to is replaced
// and the link stays. The new file keeps the old one's permissions, so a
// read-only notes file stays read-only, yet is saved as long as its folder is
// writable.
//
// stillCurrent, when given, is asked after the new file is synced and right
// before the rename: false cancels the replacement (errorCode ECANCELED), so
// a file someone else changed in the meantime is merged rather than lost.
Result replaceFile(const QString &path, QByteArrayView bytes, const std::function<bool()> &stillCurrent = {});

// Which file a path names now and how it was last changed: two equal
// identities mean nobody replaced or wrote it in between.
struct Identity
{
    bool exists = false;
    quint64 device = 0, inode = 0;
    qint64 size = 0, modifiedNs = 0, changedNs = 0;
    friend bool operator==(const Identity &, const Identity &) = default;
};
Identity identify(const QString &path);

// Creates path, which must not exist yet, with bytes, written and synced.
// errorCode EEXIST: the name is taken and nothing was written.
Result createNewFile(const QString &path, QByteArrayView bytes);

// A whole file as it is now: missing, unreadable (kept aside before any
// write), or its bytes.
struct Contents
{
    enum class State { Missing, Unreadable, Read } state = State::Missing;
    QByteArray bytes;
};
Contents readFile(const QString &path);

// Moves a file that cannot be read out of the way, to
// <path>.unreadable-<stamp>[-n], without replacing anything already there.
// Returns the new path, which the log is told; empty when it could not be
// moved (error says why).
QString moveAside(const QString &path, const QString &stamp, QString *error = nullptr);

// Removes the temporary files replaceFile leaves when the process dies
// mid-write (".<name>.new-*" beside each of names in folder). Only for a start
// of the app, when no write of ours can be under way. Returns how many went.
int removeLeftovers(const QString &folder, const QStringList &names);

} // namespace atomicfile
