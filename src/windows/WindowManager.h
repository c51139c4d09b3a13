// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "allnotes/AllNotesWindowController.h"
#include "allnotes/NoteWindowRegistry.h"
#include "models/Note.h"
#include "platform/Geometry.h"
#include "windows/EditorPool.h"
#include "windows/WindowStates.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <optional>

class EditorPage;
class NoteStore;
class NewNoteTyping;
class NoteWindowController;
class QTimer;
class QWidget;

// The registry of open note windows and of the all-notes panel, with the
// active note (the one whose window the pointer entered last).
class WindowManager : public QObject, public NoteWindowRegistry, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    using PageFactory = std::function<EditorPage *(QWidget *parent)>;

    explicit WindowManager(NoteStore *store, QObject *parent = nullptr);
    ~WindowManager() override;
    static WindowManager &shared();

    // Every note window with an editor page of its own, made by `factory`
    // when the window is (tests of the page's path use fakes).
    void setPageFactory(PageFactory factory);
    // Note windows draw their notes natively and borrow live editor pages
    // from a pool (the real web pages by default) where the user is: the
    // focused note, the hovered one and the few used last.
    void useEditorPool(EditorPool::PageFactory factory, int limit = EditorPool::kDefaultLimit);
    EditorPool *editorPool() const { return m_pool; }
    // The web engine starts (pooled pages are made) once every open note's
    // text is on screen and the app has gone idle; before then no note gets
    // a page. After `fallbackMs` without a note showing its text it starts anyway.
    void startLiveEditorsWhenIdle(int idleMs = 100, int fallbackMs = 3000);
    void startLiveEditors();
    bool liveEditorsStarted() const { return m_liveEditorsStarted; }
    // What the pool goes by: the note with the keyboard, under the pointer,
    // or asking for its editor (a press on its text).
    void noteFocused(std::optional<QUuid> id);
    void noteHovered(const QUuid &id, bool hovered);
    void noteWantsEditor(const QUuid &id);

    std::optional<geo::Rect> frameFor(const QUuid &noteID) const override;
    void close(const QUuid &noteID) override;
    // A note not open yet opens at its remembered frame and pin when no frame
    // is given (see setWindowStates), else where the controller puts it.
    void open(const Note &note, std::optional<geo::Rect> frame) override;
    // A note that arrived from elsewhere: opened without taking the keyboard.
    void openInBackground(const Note &note, std::optional<geo::Rect> frame) override;
    // A note just created: at `frame` (centred on the main screen when none),
    // moved on by the cascade step while another note window sits there.
    // Keys typed into another note window before the new one has the
    // keyboard go to the new note (see NewNoteTyping).
    void openNewNote(const Note &note, std::optional<geo::Rect> frame = std::nullopt);
    // The filter that carries those keys over; the application installs it.
    NewNoteTyping *newNoteTyping() const { return m_newNoteTyping; }
    void selectNote(const QUuid &chosen, const QUuid &source) override;
    WindowShown windowShown(const QUuid &noteID) const override;
    // Opens at its remembered frame and pin when they are known, else as a chosen note.
    void openRestored(const Note &note, const QUuid &source) override;
    // Every stored note whose window was not closed last time; when that
    // leaves none open, the most recent note.
    // With a batch size set, they open that many at a time from the event
    // loop (the last one, in front, takes the focus as before), so the first
    // are drawn while the rest are made; 0 (the default): all at once.
    void openAllExistingNotes();
    void setOpenBatchSize(int count) { m_openBatch = count; }
    // Start-up windows still to be made.
    bool isOpeningExistingNotes() const { return m_openNext < m_openQueue.size(); }
    void reopenMostRecentNote();
    void openAllNotes(const QUuid &sourceNoteID);
    void openAllNotesWithSearch(const QUuid &sourceNoteID);
    NoteWindowController *controller(const QUuid &noteID) const;

    std::optional<QUuid> activeNoteID() const { return m_activeNoteID; }
    void setActiveNoteID(const QUuid &id) { m_activeNoteID = id; }
    AllNotesWindowController *allNotesController() const { return m_allNotesController; }
    QList<QUuid> openNoteIDs() const { return m_controllers.keys(); }
    bool hasVisibleWindow() const;
    NoteStore *store() const { return m_store; }

    // After the notes file was merged: windows open for notes that arrived
    // and close for notes deleted on disk.
    void showMergedChanges(const QList<QUuid> &added, const QList<QUuid> &removed);

    // Called by a controller whose window closed.
    void unregister(const QUuid &noteID);

    // The welcome note's text for this platform, and for a given one.
    enum class Platform { MacOS, Linux, Windows };
    static QString welcomeText();
    static QString welcomeText(Platform platform);

    // Closes every window and the panel without touching the notes (at quit,
    // so the web views go before the web profile).
    void closeAll();
    // Every lent editor page goes back to the pool; the windows stay (at
    // quit, when the process ends without taking them down).
    void returnLentPages();

    // Remember each note's window (frame, pin, open or closed) in `states`
    // (not owned; null: nothing is remembered, as in tests). At quit the
    // states are written at once, as they were before the windows went.
    void setWindowStates(WindowStateStore *states);
    WindowStateStore *windowStates() const { return m_states; }
    // Stops remembering (windows are about to be taken down) and writes.
    void prepareToQuit();
    // Remembers how the open note windows are stacked (done by itself a
    // moment after the window system restacks them, and at quit).
    void rememberStacking();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    // Brings every note window not lying whole on one screen onto the one
    // holding most of it (the nearest when none does).
    void rescueOffscreenWindows();
    // Every note window minimised or hidden by the window manager (showing
    // the desktop) is shown again, on the current workspace.
    void bringBackHiddenNotes();
    // Both of the above: every note in sight and whole on a screen.
    void bringAllOnScreen();
    // Whether a note window is shown and not minimised or hidden.
    bool hasNoteInSight() const;

signals:
    // The last start-up window has been made.
    void existingNotesOpened();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AllNotesWindowController *ensureAllNotesController(const QUuid &sourceNoteID);
    // Builds, places and shows a window for a note not open yet (at its
    // remembered frame and pin when no frame is given).
    NoteWindowController *createController(const Note &note, std::optional<geo::Rect> frame, bool activate);
    // Where a new note goes: `frame` or the centre, cascaded off other windows.
    std::optional<geo::Rect> newNoteFrame(std::optional<geo::Rect> frame) const;
    void remember(const NoteWindowController *c);
    void watchScreens();
    void followFocusWindow();
    void maybeStartLiveEditors();
    void openNextBatch();
    // Raises the note window that has the keyboard over any just shown.
    void keepNoteInUseInFront();

    NoteStore *m_store;
    QHash<QUuid, NoteWindowController *> m_controllers;
    QPointer<AllNotesWindowController> m_allNotesController;
    std::optional<QUuid> m_activeNoteID;
    PageFactory m_pageFactory;
    QPointer<WindowStateStore> m_states;
    bool m_rescueQueued = false;
    bool m_activateOnOpen = true;
    NewNoteTyping *m_newNoteTyping = nullptr;
    EditorPool *m_pool = nullptr;
    bool m_liveEditorsStarted = false;
    bool m_liveEditorsWanted = false;
    bool m_liveEditorsQueued = false;
    bool m_lendingStopped = false;
    int m_idleMs = 100;
    QTimer *m_liveEditorsFallback = nullptr;
    QSet<QUuid> m_awaitingText;              // open notes whose text is not on screen yet
    QHash<QUuid, geo::Rect> m_deletedFrames; // windows of notes deleted this session
    int m_openBatch = 0;
    QList<QUuid> m_openQueue; // stored notes to open at start, back to front
    qsizetype m_openNext = 0;
    std::optional<QUuid> m_focusedNote;
    std::optional<QUuid> m_hoveredNote;
    bool m_focusFrontOnStart = true;
    bool m_watchingStacking = false;
    QTimer m_stackingTimer;
};
