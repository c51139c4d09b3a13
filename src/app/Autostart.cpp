// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Autostart.h"

#include "models/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace autostart {

QString entryPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return QString();
    return config + QStringLiteral("/autostart/veltrop.desktop");
}

namespace {

// One argument of an Exec key. It is always quoted, so no character in the
// path can split it or reach a shell; inside the quotes ", `, $ and \ take a
// backslash. The key's value is itself an escaped string, where a backslash
// is written twice, and % starts a field code, so it is written twice too.
QString execArgument(const QString &path)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    QString value;
    for (const QChar c : std::as_const(quoted)) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'%')
            value += QStringLiteral("%%");
        else
            value += c;
    }
    return value;
}

} // namespace

namespace {

QByteArray entryText(const QString &exec)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Veltrop\n"
                                        "Comment=Small floating notes that stay above your windows\n"
                                        "Exec=%1\n"
                                        "Icon=veltrop\n"
                                        "Terminal=false\n"
                                        "StartupNotify=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(exec);
    return text.toUtf8();
}

} // namespace

std::optional<QByteArray> desktopEntry(const QString &binaryPath)
{
    if (binaryPath.isEmpty() || QDir::isRelativePath(binaryPath))
        return std::nullopt;
    for (const QChar c : binaryPath) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    return entryText(execArgument(binaryPath));
}

QByteArray installedDesktopEntry()
{
    return entryText(QStringLiteral("veltrop"));
}

bool writeEntry(const QByteArray &entry, const QString &path)
{
    if (path.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return atomicfile::replaceFile(path, entry).ok;
}

bool isEnabled(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool setEnabled(bool enabled, const QString &binaryPath, const QString &path)
{
    if (path.isEmpty())
        return false;
    if (!enabled) {
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return true;
        return QFile::remove(path);
    }
    const std::optional<QByteArray> entry = desktopEntry(binaryPath);
    return entry && writeEntry(*entry, path);
}

} // namespace autostart
