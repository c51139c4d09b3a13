// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <sys/types.h>

// A folder only its user can reach, for the instance's lock and socket. One
// someone else made, or could write to, would let them plant a lock and a
// socket that a launch then hands its request to.
namespace privatefolder {

enum class Verdict {
    Usable,       // a real folder of the user, closed to everyone else
    Missing,      // nothing there
    NotAFolder,   // a file, a socket, ...
    Link,         // a symbolic link: where it points may change under us
    OtherOwner,   // belongs to someone else
    OpenToOthers, // the user's, but group or others may enter it
};

// What `path` is, for the user `uid`. Nothing is changed.
Verdict check(const QString &path, uid_t uid);

// Makes the folder (mode 0700) when missing and closes an own folder that is
// open to others, as Qt does with its runtime folder. True when the folder
// is then private to `uid`; otherwise `why` says what is wrong with it.
bool ensure(const QString &path, uid_t uid, QString *why = nullptr);

// The private folder for this user's lock and socket: $XDG_RUNTIME_DIR, else
// the temporary folder's runtime-<user>, else a folder in the user's cache.
// Only a folder that ensure() accepts is taken; empty when none is.
QString runtimeFolder(QString *why = nullptr);

} // namespace privatefolder
