// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QEvent;
class QWidget;

// Right after the user asks for a new note, the keyboard still belongs to the
// note window that was in front until the window manager hands the new one
// the focus, which may take a second or more. Keys typed in that gap are
// meant for the new note: they are taken from the other note windows, kept
// in order and given to the new note's editor once its window is active,
// a mouse button is pressed or the wait runs out. Keys for any other window
// (the all-notes panel, a dialog) are left alone.
//
// Installed on the application object before the shortcut filter, so that
// filter still sees (and takes) the app's own shortcuts first.
class NewNoteTyping : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // Whether a top-level window is one of our note windows.
        std::function<bool(const QWidget *window)> isNoteWindow;
        // Milliseconds on a steady clock.
        std::function<qint64()> now;
    };
    static constexpr qint64 kWaitMs = 3000;

    explicit NewNoteTyping(Hooks hooks, QObject *parent = nullptr);
    ~NewNoteTyping() override;

    // From now until `window` is active (or a click, or the wait ends), keys
    // typed into another note window go to `keyTarget()`, asked when they
    // are handed over (the editor may swap the widget that takes its keys).
    // Keys held for an earlier new note are handed to it first.
    void begin(QWidget *window, std::function<QWidget *()> keyTarget);
    bool isWaiting() const;
    qsizetype heldCount() const { return qsizetype(m_events.size()); }

    // Hands the held keys to the new note and stops taking keys.
    void finish();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void deliver(const QPointer<QWidget> &window, const std::function<QWidget *()> &keyTarget);

    Hooks m_hooks;
    QPointer<QWidget> m_window;
    std::function<QWidget *()> m_keyTarget;
    qint64 m_deadline = 0;
    bool m_waiting = false;
    std::vector<std::unique_ptr<QEvent>> m_events;
};
