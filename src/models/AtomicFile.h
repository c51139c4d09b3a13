// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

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
Result replaceFile(const QString &path, QByteArrayView bytes);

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

} // namespace atomicfile
