// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/WindowMemory.h"

#include "models/DeletedNotes.h"
#include "models/NoteStore.h"
#include "windows/NoteWindow.h"
#include "windows/NoteWindowController.h"
#include "windows/WindowStacking.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

// Carries the state of open note windows into a WindowStateStore and reads it back at start.
// setStore has to come before follow, because without a store follow returns without connecting
// anything and recall finds nothing. From then on window signals lead to record, and native
// restack events lead through a timer to recordStacking. The registry and the stacking helper are
// held by reference, so both must outlive this object.
WindowMemory::WindowMemory(NoteStore *notes, const QHash<QUuid, NoteWindowController *> &open, WindowStacking &stacking,
                           QObject *parent)
    : QObject(parent)
    , m_notes(notes)
    , m_open(open)
    , m_stacking(stacking)
{
}

void WindowMemory::setStore(WindowStateStore *states)
{
    if (m_states == states)
        return;
    m_states = states;
    if (!states)
        return;
    // The lambda captures the note store's pointer rather than this, so the note store must stay
    // alive as long as the predicate can be called.
    NoteStore *store = m_notes;
    // A deleted note's window is remembered while the note can be restored.
    states->setNoteExists([store](const QUuid &id) {
        return !store || store->indexOf(id) >= 0 || (store->deletedNotes() && store->deletedNotes()->entry(id));
    });
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // Quitting closes every window first; they must not be remembered as closed.
        app->installEventFilter(this);
        // A second way in, for exits that send no Quit event. When both arrive, the later call
        // finds the store frozen and recordStacking leaves the saved order alone.
        connect(app, &QCoreApplication::aboutToQuit, this, &WindowMemory::prepareToQuit, Qt::UniqueConnection);
        if (!m_watchingStacking) {
            m_watchingStacking = true;
            m_stackingTimer.setSingleShot(true);
            // Restack events restart the countdown, so a burst is recorded once, 300 ms after its
            // last event.
            m_stackingTimer.setInterval(300);
            connect(&m_stackingTimer, &QTimer::timeout, this, &WindowMemory::recordStacking);
            app->installNativeEventFilter(this);
        }
    }
}

std::optional<WindowState> WindowMemory::recall(const QUuid &noteID) const
{
    return m_states ? m_states->state(noteID) : std::nullopt;
}

void WindowMemory::follow(NoteWindowController *c)
{
    if (!m_states)
        return;
    // The controller must already be registered under its note id, or record drops this first
    // state silently.
    record(c);
    connect(c->window(), &NoteWindow::moved, c, [this, c] { record(c); });
    connect(c->window(), &NoteWindow::resized, c, [this, c] { record(c); });
    connect(c, &NoteWindowController::pinnedChanged, this, [this, c] { record(c); });
}

void WindowMemory::record(const NoteWindowController *c)
{
    // Only registered windows: a window on its way out is not "open".
    if (!m_states || !c->window() || m_open.value(c->noteID()) != c)
        return;
    m_states->record(c->noteID(), WindowState{c->window()->frame(), c->isPinned(), true, c->isHeightManuallyReduced()});
}

void WindowMemory::recordClosed(const QUuid &noteID)
{
    if (m_states)
        m_states->recordClosed(noteID);
}

// Taking removes the entry, so a second call for the same note returns nothing.
std::optional<geo::Rect> WindowMemory::takeDeletedFrame(const QUuid &noteID)
{
    return m_deletedFrames.contains(noteID) ? std::optional(m_deletedFrames.take(noteID)) : std::nullopt;
}

QList<QUuid> WindowMemory::startUpOrder(const QList<Note> &notes) const
{
    QList<QUuid> order;
    QList<std::pair<int, QUuid>> stacked;
    for (const Note &n : notes) {
        const std::optional<WindowState> remembered = recall(n.id);
        if (remembered && !remembered->open)
            continue;
        if (remembered && remembered->stack >= 0)
            stacked.append({remembered->stack, n.id});
        else
            order << n.id;
    }
    // Low stack numbers lie at the back. With A unknown, B at 2, C at 0 and D closed, the result
    // is A, C, B.
    std::stable_sort(stacked.begin(), stacked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : std::as_const(stacked))
        order << entry.second;
    return order;
}

void WindowMemory::recordStacking()
{
    if (!m_states || m_states->isFrozen())
        return;
    QList<QWidget *> windows;
    QHash<QWidget *, QUuid> ids;
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
        if (QWidget *w = it.value()->window(); w && w->isVisible()) {
            windows.append(w);
            ids.insert(w, it.key());
        }
    }
    QList<QUuid> backToFront;
    for (QWidget *w : m_stacking.backToFront(windows))
        backToFront.append(ids.value(w));
    m_states->recordStacking(backToFront);
}

void WindowMemory::prepareToQuit()
{
    if (!m_states)
        return;
    // Must precede the freeze, since recordStacking does nothing on a frozen store; the flush then
    // writes what was gathered.
    recordStacking();
    m_states->freeze();
    m_states->flush();
}

bool WindowMemory::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
        prepareToQuit();
    return QObject::eventFilter(watched, event);
}

bool WindowMemory::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // The stacking is written a moment after it settles, not per restack.
    if (m_states && WindowStacking::isRestackEvent(eventType, message))
        m_stackingTimer.start();
    // False lets the event travel on to Qt; this filter only watches.
    return false;
}
