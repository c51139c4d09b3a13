// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/EditorPool.h"

#include <QObject>
#include <QSet>
#include <QUuid>

#include <optional>

class NoteWindowController;
class QTimer;
class QWindow;

// What the live editors ask of the open note windows.
class EditorHosts
{
public:
    virtual ~EditorHosts() = default;
    // The open note's window controller, or null when the note has no window.
    virtual NoteWindowController *host(const QUuid &noteID) const = 0;
    // The note whose window is `window`, or none when it is not a note's.
    virtual std::optional<QUuid> noteShownIn(const QWindow *window) const = 0;
    // Start-up windows are still being made: the engine waits for them.
    virtual bool isOpeningWindows() const = 0;
};

// The pool of live editor pages and when it may start: pages are lent where
// the user is (the note with the keyboard, the one under the pointer, the one
// asking for its editor), once the web engine may start, and each goes into
// its note only when it has said it is ready.
class LiveEditors : public QObject
{
    Q_OBJECT
public:
    LiveEditors(EditorHosts *hosts, EditorPool::PageFactory factory, QObject *parent = nullptr);

    // A new pool (the real web pages by default) made by `factory`.
    void usePool(EditorPool::PageFactory factory, int limit = EditorPool::kDefaultLimit);
    EditorPool *pool() const { return m_pool; }
    // Every note window has an editor page of its own: nothing is lent.
    void setNotesHavePagesOfTheirOwn(bool own) { m_ownPages = own; }

    // The web engine starts (pooled pages are made) once every open note's
    // text is on screen and the app has gone idle; before then no note gets
    // a page. After `fallbackMs` without a note showing its text it starts anyway.
    void startWhenIdle(int idleMs = 100, int fallbackMs = 3000);
    void start();
    bool started() const { return m_started; }
    // Looks again whether the engine may start (a start-up batch is done).
    void maybeStart();

    // A window opened: the engine waits for its text. It is on screen now.
    void awaitText(const QUuid &noteID) { m_awaitingText.insert(noteID); }
    void textShown(const QUuid &noteID);
    // The note's window closed: its page goes back, it is no longer in use.
    void forget(const QUuid &noteID);

    // What the pool goes by: the note with the keyboard, under the pointer,
    // or asking for its editor (a press on its text).
    void noteFocused(std::optional<QUuid> id);
    void noteHovered(const QUuid &id, bool hovered);
    void noteWantsEditor(const QUuid &id);

    // Every lent page goes back to the pool and none is lent again (at quit).
    void returnLentPages();

    // With no note holding the keyboard or under the pointer for this long
    // (the app inactive counts: no note has the keyboard then), every page
    // goes, the spare too: the engine's renderer ends and its memory goes
    // back to the system. The next note the user comes to starts a page again,
    // drawn natively until it is live, as across any swap.
    static constexpr int kRestDelayMs = 30000;
    void setRestDelay(int ms);
    bool isAtRest() const { return m_atRest; }

private:
    void followFocusWindow();
    // Starts or stops the wait for rest as the user comes and goes.
    void lookForRest();
    void rest();
    bool lending() const { return m_started && !m_lendingStopped; }

    EditorHosts *m_hosts;
    EditorPool *m_pool = nullptr;
    bool m_ownPages = false;
    bool m_started = false;
    bool m_wanted = false;
    bool m_queued = false;
    bool m_lendingStopped = false;
    int m_idleMs = 100;
    QTimer *m_fallback = nullptr;
    QTimer *m_restTimer = nullptr;
    bool m_atRest = false;
    QSet<QUuid> m_awaitingText; // open notes whose text is not on screen yet
    std::optional<QUuid> m_focusedNote;
    std::optional<QUuid> m_hoveredNote;
};
