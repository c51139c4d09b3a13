// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/NoteColor.h"

#include <QKeySequence>
#include <QObject>
#include <QSettings>
#include <QString>

#include <array>
#include <optional>

// The shortcuts that work while another program has the keyboard.
enum class DesktopAction { NewNote, SearchAllNotes, ToggleNotes };

inline constexpr std::array<DesktopAction, 3> kDesktopActions{DesktopAction::NewNote, DesktopAction::SearchAllNotes,
                                                              DesktopAction::ToggleNotes};

// The user's choices, kept with QSettings in $XDG_CONFIG_HOME/Veltrop/ and
// announced as they change, so every change applies at once.
class AppSettings : public QObject
{
    Q_OBJECT
public:
    // path: the settings file; defaultPath() in the app.
    explicit AppSettings(const QString &path, QObject *parent = nullptr);
    static QString defaultPath();

    // An id for the desktop's shortcut list, stable across versions.
    static QString actionId(DesktopAction action);
    // What Settings and the desktop's shortcut list call it.
    static QString actionTitle(DesktopAction action);
    static QKeySequence defaultShortcut(DesktopAction action);

    // The default until changed; empty when cleared.
    QKeySequence shortcut(DesktopAction action) const;
    void setShortcut(DesktopAction action, const QKeySequence &key);
    void restoreDefaultShortcuts();
    // The other action given the same key, if one is.
    std::optional<DesktopAction> sharedWith(DesktopAction action) const;

    NoteColor newNoteColor() const;
    void setNewNoteColor(NoteColor color);

    // Notes out of the taskbar and the window switcher (on by default).
    bool skipTaskbar() const;
    void setSkipTaskbar(bool skip);
    // Notes on every workspace (off by default).
    bool allWorkspaces() const;
    void setAllWorkspaces(bool all);

signals:
    void shortcutsChanged();
    void newNoteColorChanged(NoteColor color);
    void windowPlacesChanged();

private:
    void setValue(const QString &key, const QVariant &value);

    mutable QSettings m_settings;
};
