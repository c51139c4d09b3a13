// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <utility>

// The four application-wide shortcuts. They are taken by one filter on the
// application object, so no window, menu or web view ever sees them:
// Ctrl+Q closes a note and never quits, Ctrl+F never reaches the editor.
enum class ShortcutAction { None, NewNote, SearchAllNotes, TogglePin, CloseNote };

// Only the Control modifier (Command on macOS) may be held, nothing else of
// Shift, Alt and Meta; Caps Lock and the keypad flag don't count.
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
