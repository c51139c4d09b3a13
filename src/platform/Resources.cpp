// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// Looks the resource folder up afresh on each call: the environment's answer is taken unchecked,
// then two places relative to the executable are tried for the editor page.
QString resourceDir()
{
    const QString fromEnv = qEnvironmentVariable("VELTROP_RESOURCE_DIR");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    const QString appDir = QCoreApplication::applicationDirPath();
    for (const QString &candidate :
         {appDir + QStringLiteral("/resources"), appDir + QStringLiteral("/../share/veltrop/resources")}) {
        if (QFileInfo(candidate + QStringLiteral("/editor.html")).isFile())
            return QDir::cleanPath(candidate);
    }
    // Neither place holds the page: the first candidate is returned even so, so the path may not
    // exist.
    return QDir::cleanPath(appDir + QStringLiteral("/resources"));
}

QString resourcePath(const QString &fileName)
{
    return resourceDir() + QLatin1Char('/') + fileName;
}
