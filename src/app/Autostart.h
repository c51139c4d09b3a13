// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Starting Veltrop at login through the XDG autostart folder: an entry
// $XDG_CONFIG_HOME/autostart/veltrop.desktop (~/.config/… by default) that
// runs the binary given. Its presence is the setting; nothing else is kept.
namespace autostart {

// Where the entry lives; empty when there is no config folder.
QString entryPath();

// The entry's text for a binary, its path quoted for the Exec key as the
// desktop entry format asks. None for a path it cannot carry (not absolute,
// or holding a control character such as a line break).
std::optional<QByteArray> desktopEntry(const QString &binaryPath);

// The entry for an installed copy, which runs `veltrop` as found on the PATH:
// it stays right when the package moves the program.
QByteArray installedDesktopEntry();
// Writes `entry` (atomically) to the entry's place; true when it is there.
bool writeEntry(const QByteArray &entry, const QString &path = entryPath());

bool isEnabled(const QString &path = entryPath());
// Writes (atomically) or removes the entry; true when the file is then as asked.
bool setEnabled(bool enabled, const QString &binaryPath, const QString &path = entryPath());

} // namespace autostart
