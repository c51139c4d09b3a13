// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"

#include <QByteArray>

namespace startup {

void preferXcbUnderWayland()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (wayland && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

void drawWindowsWithoutSharedMemory()
{
    // Each window's pixels would otherwise sit in a shared memory segment of
    // its own, which the X server attaches as well: with hundreds of note
    // windows, making and dropping those segments costs more than sending
    // the pixels a note changes. A value set by the user wins.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

QString requestFromArguments(const QStringList &arguments)
{
    for (const QString &arg : arguments.mid(1)) {
        if (arg == QLatin1String("--new-note"))
            return QStringLiteral("new-note");
        if (arg == QLatin1String("--search"))
            return QStringLiteral("search");
        if (arg == QLatin1String("--all-notes"))
            return QStringLiteral("all-notes");
        if (arg == QLatin1String("--quit"))
            return QStringLiteral("quit");
    }
    return QString();
}

} // namespace startup
