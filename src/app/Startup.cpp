// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"

#include <QByteArray>

namespace startup {

// Works by setting an environment variable that Qt reads while constructing QApplication; a later
// call changes nothing.
void preferXcbUnderWayland()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    // Without DISPLAY there is no X server for xcb to connect to, so Qt's own choice stands.
    if (wayland && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

QString requestFromArguments(const QStringList &arguments)
{
    // Skips the program name; the first known option wins, so "--search --quit" gives "search".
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
