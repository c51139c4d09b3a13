// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "allnotes/AllNotesWindowController.h"
#include "allnotes/NoteWindowRegistry.h"
#include "models/Note.h"
#include "platform/Geometry.h"
#include "windows/LiveEditors.h"
#include "windows/NoteWindowController.h"
#include "windows/NotesPanel.h"
#include "windows/WindowMemory.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <optional>

namespace allnotes {
class SearchIndex;
}

class EditorPage;
class HoverPoll;
class NoteStore;
class SoundPlayer;
class WindowStacking;
class NewNoteTyping;
class QTimer;
class QWidget;
class QWindow;
class NoteWindow;

// What the note windows are handed by the app, one of each for all of them.
struct NoteWindowServices
{
    WindowStacking &stacking;
    HoverPoll &hoverPoll;
    SoundPlayer &clickSound;
    allnotes::SearchIndex &searchIndex;
};

// The open note windows: their registry, opening, closing and choosing them,
// the start-up batches and the active note (the one whose window the pointer
// entered last). Live editors, window memory and the all-notes panel are
// parts of their own that it holds.
class NoteWindows : public QObject, public NoteWindowRegistry, public EditorHosts, public NoteWindowPeers
{
    Q_OBJECT
public:
    using PageFactory = std::function<EditorPage *(QWidget *parent)>;

    NoteWindows(NoteStore *store, const NoteWindowServices &services, QObject *parent = nullptr);
    ~NoteWindows() override;

    // Every note window with an editor page of its own, made by `factory`
    // when the window is (tests of the page's path use fakes).
    void setPageFactory(PageFactory factory);
    // Note windows draw their notes natively and borrow live editor pages
    // from these where the user is.
    LiveEditors *liveEditors() const { return m_liveEditors; }

    std::optional<geo::Rect> frameFor(const QUuid &noteID) const override;
    void close(const QUuid &noteID) override;
    // A note not open yet opens at its remembered frame and pin when no frame
    // is given (see WindowMemory), else where the controller puts it.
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
    void openAllNotes(const QUuid &sourceNoteID) { m_panel->toggleFrom(sourceNoteID); }
    void openAllNotesWithSearch(const QUuid &sourceNoteID) { m_panel->openWithSearch(sourceNoteID); }
    NoteWindowController *controller(const QUuid &noteID) const;

    std::optional<QUuid> activeNoteID() const { return m_activeNoteID; }
    void setActiveNoteID(const QUuid &id) { m_activeNoteID = id; }
    AllNotesWindowController *allNotesController() const { return m_panel->controller(); }
    QList<QUuid> openNoteIDs() const { return m_controllers.keys(); }
    bool hasVisibleWindow() const;
    NoteStore *store() const { return m_store; }

    // After the notes file was merged: windows open for notes that arrived
    // and close for notes deleted on disk.
    void showMergedChanges(const QList<QUuid> &added, const QList<QUuid> &removed);

    // Closes every window and the panel without touching the notes (at quit,
    // so the web views go before the web profile).
    void closeAll();

    // What is remembered of each note's window (frame, pin, open or closed).
    WindowMemory *windowMemory() const { return m_memory; }

    NoteWindowController *host(const QUuid &noteID) const override { return controller(noteID); }
    std::optional<QUuid> noteShownIn(const QWindow *window) const override;
    bool isOpeningWindows() const override { return isOpeningExistingNotes(); }
    bool pinnedNoteOver(const NoteWindowController *self, const QRect &frame) const override;
    bool takeActive(const QUuid &noteID, const QPoint &pos, bool pointerMoved) override;
    HoverPoll &hoverPoll() const override { return m_services.hoverPoll; }
    WindowStacking &stacking() const { return m_services.stacking; }
    SoundPlayer &clickSound() const override { return m_services.clickSound; }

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

private:
    // Builds, places and shows a window for a note not open yet (at its
    // remembered frame and pin when no frame is given).
    NoteWindowController *createController(const Note &note, std::optional<geo::Rect> frame, bool activate);
    // Where a new note goes: `frame` or the centre, cascaded off other windows.
    std::optional<geo::Rect> newNoteFrame(std::optional<geo::Rect> frame) const;
    // Its window closed.
    void unregister(const QUuid &noteID);
    QList<NoteWindow *> windows() const;
    void openNextBatch();
    // Whether start-up waits here for the notes opened so far to show their
    // text before it opens the long ones.
    bool waitBeforeLongNotes();
    // Puts the windows meant to be in front of a note opened out of turn
    // back in front of it.
    void restackInFrontOf(const QUuid &noteID);
    // Raises the note window that has the keyboard over any just shown.
    void keepNoteInUseInFront();

    NoteStore *m_store;
    NoteWindowServices m_services;
    QHash<QUuid, NoteWindowController *> m_controllers;
    NotesPanel *m_panel = nullptr;
    std::optional<QUuid> m_activeNoteID;
    PageFactory m_pageFactory;
    WindowMemory *m_memory = nullptr;
    bool m_activateOnOpen = true;
    NewNoteTyping *m_newNoteTyping = nullptr;
    LiveEditors *m_liveEditors = nullptr;
    int m_openBatch = 0;
    QList<QUuid> m_openQueue; // stored notes to open at start, back to front, long ones last
    qsizetype m_openNext = 0;
    QList<QUuid> m_stackOrder;  // the same notes as stacked last time, back to front
    qsizetype m_longFrom = 0;   // where the long notes begin in the queue
    QSet<QUuid> m_startUnshown; // opened at start, text not on screen yet
    bool m_waitingForShown = false;
    bool m_longWaitOver = false;
    bool m_focusFrontOnStart = true;
};
