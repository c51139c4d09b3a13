// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Shortcuts.h"

#include <QEvent>
#include <QKeyEvent>

ShortcutAction shortcutFor(Qt::KeyboardModifiers modifiers, int key)
{
    const auto relevant = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key == Qt::Key_F6 && !relevant)
        return ShortcutAction::NoteControls;
    // Shift+Tab arrives as Backtab, with or without Shift reported.
    if (key == Qt::Key_Backtab
        && (relevant == (Qt::ControlModifier | Qt::ShiftModifier) || relevant == Qt::ControlModifier))
        return ShortcutAction::PreviousNote;
    if (relevant != Qt::ControlModifier)
        return ShortcutAction::None;
    switch (key) {
    case Qt::Key_N:
        return ShortcutAction::NewNote;
    case Qt::Key_F:
        return ShortcutAction::SearchAllNotes;
    case Qt::Key_P:
        return ShortcutAction::TogglePin;
    case Qt::Key_Q:
        return ShortcutAction::CloseNote;
    case Qt::Key_W:
        return ShortcutAction::CloseKeyboardNote;
    case Qt::Key_Tab:
        return ShortcutAction::NextNote;
    default:
        return ShortcutAction::None;
    }
}

ShortcutFilter::ShortcutFilter(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
}

bool ShortcutFilter::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const ShortcutAction action = shortcutFor(key->modifiers(), key->key());
    if (action == ShortcutAction::None)
        return QObject::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        // Claim the key so no QShortcut or menu acts on it; the key press that
        // follows comes back through this filter.
        event->accept();
        return true;
    }
    // A held key repeats: one note per press is what a user means. X sends
    // each repeat as a release and a press at one instant; Qt can miss that
    // pairing while a new window takes the keyboard, so the times tell too.
    if (type == QEvent::KeyRelease) {
        m_lastRelease = {key->key(), key->timestamp()};
        return true;
    }
    const bool repeat = key->isAutoRepeat()
                        || (m_lastRelease && m_lastRelease->first == key->key()
                            && m_lastRelease->second == key->timestamp() && key->timestamp() != 0);
    if (type == QEvent::KeyPress && !repeat && m_handler)
        m_handler(action);
    return true;
}
