// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Settings.h"

#include <QStandardPaths>

namespace {

// Reads and writes the user's choices straight through QSettings, with no cached copies. Each
// getter supplies the default when its key is absent. Each setter compares with the getter first,
// returns when nothing would change, and otherwise stores through setValue() before it emits, so a
// listener that reads back gets the new value.
const QString kNewNoteColor = QStringLiteral("notes/newNoteColor");
const QString kSkipTaskbar = QStringLiteral("notes/skipTaskbar");
const QString kAllWorkspaces = QStringLiteral("notes/allWorkspaces");

// The action's id is part of the stored key, as in "shortcuts/new-note", so changing an id would
// lose the shortcut the user saved under it.
QString shortcutKey(DesktopAction action)
{
    return QStringLiteral("shortcuts/") + AppSettings::actionId(action);
}

} // namespace

AppSettings::AppSettings(const QString &path, QObject *parent)
    : QObject(parent)
    , m_settings(path, QSettings::IniFormat)
{
}

QString AppSettings::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Veltrop/settings.conf");
}

QString AppSettings::actionId(DesktopAction action)
{
    switch (action) {
    case DesktopAction::NewNote:
        return QStringLiteral("new-note");
    case DesktopAction::SearchAllNotes:
        return QStringLiteral("search-all-notes");
    case DesktopAction::ToggleNotes:
        return QStringLiteral("toggle-notes");
    }
    return QString();
}

QString AppSettings::actionTitle(DesktopAction action)
{
    switch (action) {
    case DesktopAction::NewNote:
        return tr("New note");
    case DesktopAction::SearchAllNotes:
        return tr("Search all notes");
    case DesktopAction::ToggleNotes:
        return tr("Hide or show all notes");
    }
    return QString();
}

QKeySequence AppSettings::defaultShortcut(DesktopAction action)
{
    switch (action) {
    case DesktopAction::NewNote:
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N);
    case DesktopAction::SearchAllNotes:
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F);
    case DesktopAction::ToggleNotes:
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H);
    }
    return QKeySequence();
}

QKeySequence AppSettings::shortcut(DesktopAction action) const
{
    const QVariant stored = m_settings.value(shortcutKey(action));
    // An absent key means never changed and gives the default. A cleared shortcut is stored as an
    // empty string, which is valid and so stays empty.
    if (!stored.isValid())
        return defaultShortcut(action);
    // Only the first combination counts: a desktop shortcut is one press.
    const QKeySequence key = QKeySequence::fromString(stored.toString(), QKeySequence::PortableText);
    return key.isEmpty() ? QKeySequence() : QKeySequence(key[0]);
}

void AppSettings::setShortcut(DesktopAction action, const QKeySequence &key)
{
    // Cut to one combination before comparing, as shortcut() returns one: "Ctrl+K, Ctrl+B" counts
    // as "Ctrl+K".
    const QKeySequence one = key.isEmpty() ? QKeySequence() : QKeySequence(key[0]);
    // Setting the default while nothing is stored ends here too, so no key is written and the
    // action goes on following the default.
    if (one == shortcut(action))
        return;
    setValue(shortcutKey(action), one.toString(QKeySequence::PortableText));
    emit shortcutsChanged();
}

void AppSettings::restoreDefaultShortcuts()
{
    bool changed = false;
    for (DesktopAction action : kDesktopActions) {
        // Must be asked before the key is removed, since shortcut() returns the default from then
        // on.
        changed = changed || shortcut(action) != defaultShortcut(action);
        m_settings.remove(shortcutKey(action));
    }
    m_settings.sync();
    // Sent once, after all keys are gone, so listeners don't see a half restored set.
    if (changed)
        emit shortcutsChanged();
}

std::optional<DesktopAction> AppSettings::sharedWith(DesktopAction action) const
{
    const QKeySequence key = shortcut(action);
    // Cleared shortcuts are all equal to each other but share no key, so they are not a clash.
    if (key.isEmpty())
        return std::nullopt;
    // With three actions on one key, the first other one in the order of kDesktopActions is
    // returned.
    for (DesktopAction other : kDesktopActions) {
        if (other != action && shortcut(other) == key)
            return other;
    }
    return std::nullopt;
}

NoteColor AppSettings::newNoteColor() const
{
    // A missing value and one that names no known colour both give the default.
    return noteColorFromRawValue(m_settings.value(kNewNoteColor).toString()).value_or(NoteColor::Default);
}

void AppSettings::setNewNoteColor(NoteColor color)
{
    if (color == newNoteColor())
        return;
    setValue(kNewNoteColor, rawValue(color));
    emit newNoteColorChanged(color);
}

bool AppSettings::skipTaskbar() const
{
    // The INI file holds text, and toBool() reads the text "false" as false.
    return m_settings.value(kSkipTaskbar, true).toBool();
}

void AppSettings::setSkipTaskbar(bool skip)
{
    if (skip == skipTaskbar())
        return;
    setValue(kSkipTaskbar, skip);
    emit windowPlacesChanged();
}

bool AppSettings::allWorkspaces() const
{
    return m_settings.value(kAllWorkspaces, false).toBool();
}

void AppSettings::setAllWorkspaces(bool all)
{
    if (all == allWorkspaces())
        return;
    setValue(kAllWorkspaces, all);
    emit windowPlacesChanged();
}

// All setters store through here, which keeps the write to disk ahead of their signals.
void AppSettings::setValue(const QString &key, const QVariant &value)
{
    m_settings.setValue(key, value);
    // Written at once: a crash or a second copy reading it sees the change.
    m_settings.sync();
}
