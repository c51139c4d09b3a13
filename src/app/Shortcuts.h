// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <utility>

// The application-wide shortcuts. They are taken by one filter on the
// application object, so no window, menu or web view ever sees them:
// Ctrl+Q closes a note and never quits, Ctrl+F never reaches the editor,
// Ctrl+Tab moves between notes rather than into the text.
enum class ShortcutAction {
    None,
    NewNote,
    SearchAllNotes,
    TogglePin,
    CloseNote,
    // The keyboard to the next or previous note, front to back.
    NextNote,
    PreviousNote,
    // Ctrl+W: closes the note that has the keyboard (Ctrl+Q the one the
    // pointer was last over).
    CloseKeyboardNote,
    // F6: the keyboard between a note's text and its controls.
    NoteControls,
};

// Only the Control modifier (Command on macOS) may be held, nothing else of
// Shift, Alt and Meta (but Shift with Tab); Caps Lock and the keypad flag
// don't count.
ShortcutAction shortcutFor(Qt::KeyboardModifiers modifiers, int key);

class ShortcutFilter : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(ShortcutAction)>;
    explicit ShortcutFilter(Handler handler, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Handler m_handler;
    std::optional<std::pair<int, quint64>> m_lastRelease; // key and time
};
