// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/WindowManager.h"

#include "allnotes/AllNotesWindowController.h"
#include "editor/WebEngineEditorPage.h"
#include "models/DeletedNotes.h"
#include "models/NoteStore.h"
#include "platform/NewNotePlace.h"
#include "platform/WindowSystem.h"
#include "windows/NewNoteTyping.h"
#include "windows/NoteWindowController.h"
#include "windows/Placement.h"
#include "windows/Screens.h"
#include "windows/VeltropNoteWindow.h"
#include "windows/WindowStacking.h"
#include "windows/WindowStates.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace {

// Minimised, hidden while the desktop is shown, or left on another workspace:
// a note asked for comes back where the user is.
void bringBack(QWidget *window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    if (!window->isVisible())
        window->show();
    else if (windowsystem::isHiddenByWindowManager(window->winId()))
        windowsystem::stopShowingDesktop();
    windowsystem::moveToCurrentDesktop(window->winId());
}

void bringForward(QWidget *window)
{
    bringBack(window);
    window->raise();
    window->activateWindow();
}

} // namespace

WindowManager::WindowManager(NoteStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    useEditorPool([] { return std::make_unique<WebEngineEditorPage>(); });
    followFocusWindow();
    NewNoteTyping::Hooks hooks;
    hooks.isNoteWindow = [this](const QWidget *window) {
        for (const NoteWindowController *c : std::as_const(m_controllers)) {
            if (c->window() == window)
                return true;
        }
        return false;
    };
    hooks.now = [clock = std::make_shared<QElapsedTimer>()] {
        if (!clock->isValid())
            clock->start();
        return clock->elapsed();
    };
    m_newNoteTyping = new NewNoteTyping(std::move(hooks), this);
    watchScreens();
    if (m_store) {
        // The note in the active window is the one being typed in: a merge
        // never replaces its text.
        m_store->setEditingNotesSource([self = QPointer<WindowManager>(this)] {
            QSet<QUuid> editing;
            if (!self)
                return editing;
            for (auto it = self->m_controllers.cbegin(); it != self->m_controllers.cend(); ++it) {
                if (it.value()->window() && it.value()->window()->isActiveWindow())
                    editing.insert(it.key());
            }
            return editing;
        });
        connect(m_store, &NoteStore::externalChangesMerged, this, &WindowManager::showMergedChanges);
    }
}

WindowManager::~WindowManager()
{
    closeAll();
}

WindowManager &WindowManager::shared()
{
    // Never destroyed by static teardown, which would run after the
    // application object is gone; closeAll() takes the windows down at quit.
    static WindowManager *instance = [] {
        auto *manager = new WindowManager(&NoteStore::shared());
        if (auto *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, manager, &WindowManager::closeAll);
        return manager;
    }();
    return *instance;
}

void WindowManager::showMergedChanges(const QList<QUuid> &added, const QList<QUuid> &removed)
{
    for (const QUuid &id : removed)
        close(id);
    // Notes that arrived (conflict copies too) open without the keyboard
    // and behind the note being typed in: what another program wrote never
    // takes the keys of someone typing.
    bool opened = false;
    for (const QUuid &id : added) {
        if (m_controllers.contains(id))
            continue;
        if (const std::optional<Note> note = m_store->note(id)) {
            openInBackground(*note, std::nullopt);
            opened = true;
        }
    }
    if (opened)
        keepNoteInUseInFront();
}

void WindowManager::keepNoteInUseInFront()
{
    for (const NoteWindowController *c : std::as_const(m_controllers)) {
        if (c->window() && c->window()->isActiveWindow()) {
            c->window()->raise();
            return;
        }
    }
}

void WindowManager::setPageFactory(PageFactory factory)
{
    m_pageFactory = std::move(factory);
}

void WindowManager::useEditorPool(EditorPool::PageFactory factory, int limit)
{
    delete m_pool;
    m_pool = new EditorPool(std::move(factory), limit, this);
    connect(m_pool, &EditorPool::attached, this, [this](const QUuid &id, EditorPage *page) {
        NoteWindowController *c = m_controllers.value(id);
        if (!c)
            return;
        if (m_pool->isReady(page)) {
            c->attachPage(page, true);
            return;
        }
        // A page still loading stays out of the note until it has said it is
        // ready; the note keeps its native text, presses and keys meanwhile.
        // Keys handed to a page in its first moments could be dropped by the
        // engine.
        connect(
            page, &EditorPage::ready, c,
            [this, id, page, c] {
                if (m_pool && m_pool->pageFor(id) == page)
                    c->attachPage(page, true);
            },
            Qt::SingleShotConnection);
    });
    connect(m_pool, &EditorPool::detached, this, [this](const QUuid &id, EditorPage *) {
        if (NoteWindowController *c = m_controllers.value(id))
            c->detachPage();
    });
}

void WindowManager::startLiveEditorsWhenIdle(int idleMs, int fallbackMs)
{
    if (m_liveEditorsStarted || m_pageFactory || !m_pool)
        return;
    m_liveEditorsWanted = true;
    m_idleMs = idleMs;
    // A window that never shows its text must not keep the engine off for
    // good; while windows keep showing theirs, the wait goes on.
    if (!m_liveEditorsFallback) {
        m_liveEditorsFallback = new QTimer(this);
        m_liveEditorsFallback->setSingleShot(true);
        connect(m_liveEditorsFallback, &QTimer::timeout, this, &WindowManager::startLiveEditors);
    }
    m_liveEditorsFallback->start(fallbackMs);
    maybeStartLiveEditors();
}

void WindowManager::maybeStartLiveEditors()
{
    // Asked once per note window as it shows its text: only a count is
    // looked at, so many windows cost no more than one each.
    if (!m_liveEditorsWanted || m_liveEditorsStarted || m_liveEditorsQueued || !m_awaitingText.isEmpty()
        || isOpeningExistingNotes())
        return;
    // Every note shows its text: once what start-up queued has run, the
    // engine may block the event loop for its first view.
    m_liveEditorsQueued = true;
    QTimer::singleShot(m_idleMs, this, &WindowManager::startLiveEditors);
}

void WindowManager::startLiveEditors()
{
    if (m_liveEditorsStarted || m_pageFactory || !m_pool || m_lendingStopped)
        return;
    m_liveEditorsStarted = true;
    if (m_liveEditorsFallback)
        m_liveEditorsFallback->stop();
    static const bool trace = qEnvironmentVariableIsSet("VELTROP_TRACE_READY");
    if (trace) {
        std::fprintf(stderr, "veltrop: engine %lld\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now().time_since_epoch())
                                                .count()));
        std::fflush(stderr);
    }
    m_pool->start();
    if (m_focusedNote && m_controllers.contains(*m_focusedNote))
        m_pool->setFocused(m_focusedNote);
    if (m_hoveredNote && m_controllers.contains(*m_hoveredNote))
        m_pool->setHovered(m_hoveredNote);
}

void WindowManager::noteFocused(std::optional<QUuid> id)
{
    if (id == m_focusedNote)
        return;
    m_focusedNote = id;
    if (m_liveEditorsStarted && m_pool && !m_lendingStopped)
        m_pool->setFocused(id);
}

void WindowManager::noteHovered(const QUuid &id, bool hovered)
{
    if (hovered)
        m_hoveredNote = id;
    else if (m_hoveredNote == id)
        m_hoveredNote.reset();
    else
        return;
    if (m_liveEditorsStarted && m_pool && !m_lendingStopped)
        m_pool->setHovered(m_hoveredNote);
}

void WindowManager::noteWantsEditor(const QUuid &id)
{
    m_focusedNote = id;
    if (m_liveEditorsStarted && m_pool && !m_lendingStopped)
        m_pool->setFocused(id);
}

void WindowManager::followFocusWindow()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // The note whose window has the keyboard gets a live editor.
    connect(app, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        std::optional<QUuid> id;
        if (focus) {
            for (auto it = m_controllers.cbegin(); it != m_controllers.cend(); ++it) {
                if (it.value()->window() && it.value()->window()->windowHandle() == focus) {
                    id = it.key();
                    break;
                }
            }
            // The keyboard went to another of our windows (the panel, a
            // format bar): the last note keeps its editor.
            if (!id)
                return;
        }
        noteFocused(id);
    });
}

std::optional<geo::Rect> WindowManager::frameFor(const QUuid &noteID) const
{
    const NoteWindowController *c = m_controllers.value(noteID);
    if (!c || !c->window())
        return std::nullopt;
    return c->window()->frame();
}

void WindowManager::close(const QUuid &noteID)
{
    if (NoteWindowController *c = m_controllers.value(noteID)) {
        // A deleted note's window is remembered for this session, should it be restored.
        if (c->window() && m_store && !m_store->note(noteID))
            m_deletedFrames.insert(noteID, c->window()->frame());
        if (c->window())
            c->window()->close(); // the controller's own closing steps run
    }
    m_controllers.remove(noteID);
}

void WindowManager::open(const Note &note, std::optional<geo::Rect> frame)
{
    if (NoteWindowController *existing = m_controllers.value(note.id)) {
        // Brought forward as it is; its content is not rebuilt from `note`.
        if (VeltropNoteWindow *w = existing->window()) {
            if (frame)
                w->setFrame(*frame);
            bringForward(w);
            existing->focusEditor();
        }
        return;
    }

    NoteWindowController *c = createController(note, frame, m_activateOnOpen);
    if (m_activateOnOpen) {
        bringForward(c->window());
    } else {
        // Shown in its place in the stack without taking the focus: each
        // activation makes Qt visit every widget of every window, so focusing
        // each of many windows in turn would cost the square of their number.
        c->window()->raise();
    }
}

NoteWindowController *WindowManager::createController(const Note &note, std::optional<geo::Rect> frame, bool activate)
{
    // A window seen on this machine before comes back as the user left it,
    // on a screen that exists now.
    const std::optional<WindowState> remembered = m_states ? m_states->state(note.id) : std::nullopt;
    const bool restoring = remembered && !frame;
    // Whole on a screen there is now, no larger than it.
    if (restoring)
        frame = placement::rescueFrame(remembered->frame, screens::visibleFrames());
    // Nowhere to go back to (a first start, notes from another machine):
    // placed as a new note is, so they do not all open on one spot.
    else if (!frame)
        frame = newNoteFrame(std::nullopt);

    EditorPage *page = m_pageFactory ? m_pageFactory(nullptr) : nullptr;
    auto *c = new NoteWindowController(note, m_store, this, page);
    m_controllers.insert(note.id, c);
    m_awaitingText.insert(note.id);
    connect(c, &NoteWindowController::textOnScreen, this, [this, id = note.id] {
        m_awaitingText.remove(id);
        if (m_liveEditorsFallback && m_liveEditorsFallback->isActive())
            m_liveEditorsFallback->start();
        maybeStartLiveEditors();
    });
    if (remembered && !remembered->pinned)
        c->togglePin();
    // Placed before it is shown: it never flashes at the centre, and window
    // managers honour the position a window is mapped at more reliably than
    // a move right after mapping.
    if (restoring)
        c->restoreUserFrame(*frame, remembered->heightByHand);
    else if (frame)
        c->window()->setFrame(*frame);
    if (activate) {
        c->showWindow();
    } else {
        // Mapped without focus: the window manager leaves the keyboard where it is.
        c->window()->setAttribute(Qt::WA_ShowWithoutActivating, true);
        c->showWindow();
        c->window()->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }

    if (m_states) {
        remember(c);
        connect(c->window(), &VeltropNoteWindow::moved, c, [this, c] { remember(c); });
        connect(c->window(), &VeltropNoteWindow::resized, c, [this, c] { remember(c); });
        connect(c, &NoteWindowController::pinnedChanged, this, [this, c] { remember(c); });
    }
    return c;
}

std::optional<geo::Rect> WindowManager::newNoteFrame(std::optional<geo::Rect> frame) const
{
    // Without a place of its own, a new note goes where the user is: the
    // screen under the pointer.
    const std::optional<geo::Rect> visible = frame ? screens::visibleFrameAt({frame->midX(), frame->midY()})
                                                   : screens::visibleFrameAt(screens::fromGlobal(QCursor::pos()));
    if (!visible)
        return frame;
    const geo::Rect proposed = frame ? *frame : newnote::centredOn(*visible);
    QList<geo::Point> occupied;
    for (const NoteWindowController *c : std::as_const(m_controllers)) {
        if (c->window() && c->window()->isVisible()) {
            const geo::Rect f = c->window()->frame();
            occupied << geo::Point{f.x, f.y};
        }
    }
    return newnote::offTakenPlaces(proposed, occupied, *visible);
}

void WindowManager::openNewNote(const Note &note, std::optional<geo::Rect> frame)
{
    open(note, newNoteFrame(frame));
    NoteWindowController *c = m_controllers.value(note.id);
    if (!c || !c->window())
        return;
    m_newNoteTyping->begin(c->window(), [c = QPointer<NoteWindowController>(c)]() -> QWidget * {
        return c ? c->editorKeyTarget() : nullptr;
    });
}

void WindowManager::remember(const NoteWindowController *c)
{
    // Only registered windows: a window on its way out is not "open".
    if (!m_states || !c->window() || m_controllers.value(c->noteID()) != c)
        return;
    m_states->record(c->noteID(), WindowState{c->window()->frame(), c->isPinned(), true, c->isHeightManuallyReduced()});
}

void WindowManager::openInBackground(const Note &note, std::optional<geo::Rect> frame)
{
    if (m_controllers.contains(note.id)) {
        if (VeltropNoteWindow *w = m_controllers.value(note.id)->window(); w && frame)
            w->setFrame(*frame);
        return;
    }
    // A note that arrived from elsewhere opens as it was left on this machine,
    // else as a new note would.
    if (!frame && !(m_states && m_states->state(note.id)))
        frame = newNoteFrame(std::nullopt);
    createController(note, frame, false);
}

void WindowManager::selectNote(const QUuid &chosen, const QUuid &source)
{
    if (m_allNotesController)
        m_allNotesController->close();

    const std::optional<Note> note = m_store->note(chosen);
    if (!note)
        return;
    const std::optional<geo::Rect> sourceFrame = frameFor(source);
    if (m_controllers.contains(chosen) || !sourceFrame || chosen == source)
        open(*note, std::nullopt);
    else
        open(*note,
             newnote::besideSource(*sourceFrame, screens::visibleFrameAt({sourceFrame->midX(), sourceFrame->midY()})));
    // Chosen by the user: in front while in use, also of pinned notes.
    for (NoteWindowController *c : std::as_const(m_controllers))
        c->liftWhileInUse(c->noteID() == chosen);
}

NoteWindowRegistry::WindowShown WindowManager::windowShown(const QUuid &noteID) const
{
    const NoteWindowController *c = m_controllers.value(noteID);
    if (!c || !c->window())
        return WindowShown::Closed;
    return c->isPinned() ? WindowShown::Pinned : WindowShown::Open;
}

void WindowManager::openRestored(const Note &note, const QUuid &source)
{
    const bool remembered = m_states && m_states->state(note.id);
    const std::optional<geo::Rect> frame =
        m_deletedFrames.contains(note.id) ? std::optional(m_deletedFrames.take(note.id)) : std::nullopt;
    if (m_controllers.contains(note.id) || !(remembered || frame)) {
        selectNote(note.id, source);
        return;
    }
    if (m_allNotesController)
        m_allNotesController->close();
    open(note, remembered ? std::nullopt : frame);
}

void WindowManager::openAllExistingNotes()
{
    const QList<Note> &notes = m_store->notes();
    if (!notes.isEmpty()) {
        // Back to front as they were stacked last time; notes without a
        // remembered place go behind them, newest first. A window the user
        // closed stays closed.
        m_openQueue.clear();
        m_openNext = 0;
        QList<std::pair<int, QUuid>> stacked;
        for (const Note &n : notes) {
            const std::optional<WindowState> remembered = m_states ? m_states->state(n.id) : std::nullopt;
            if (remembered && !remembered->open)
                continue;
            if (remembered && remembered->stack >= 0)
                stacked.append({remembered->stack, n.id});
            else
                m_openQueue << n.id;
        }
        std::stable_sort(stacked.begin(), stacked.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &entry : std::as_const(stacked))
            m_openQueue << entry.second;
        // The front note takes the keyboard only when no other program has
        // it: starting (at login, say) never takes it from the program in use.
        const std::optional<quintptr> active = windowsystem::activeWindow();
        m_focusFrontOnStart = !active || *active == 0;
        // Every note closed: they stay so; the tray (or a second launch) opens them.
        if (m_openQueue.isEmpty()) {
            maybeStartLiveEditors();
            emit existingNotesOpened();
            return;
        }
        openNextBatch();
        return;
    }
    const Note created = m_store->createNote();
    m_store->update(created.id, welcomeText());
    open(m_store->note(created.id).value_or(created), std::nullopt);
}

void WindowManager::openNextBatch()
{
    if (!isOpeningExistingNotes())
        return;
    for (int made = 0; isOpeningExistingNotes() && (m_openBatch <= 0 || made < m_openBatch); ++made) {
        const QUuid id = m_openQueue.at(m_openNext++);
        // Between batches a note may have been opened by the user (it stays
        // as it is) or deleted (nothing to open).
        if (m_controllers.contains(id))
            continue;
        const std::optional<Note> note = m_store->note(id);
        if (!note)
            continue;
        m_activateOnOpen = !isOpeningExistingNotes() && m_focusFrontOnStart;
        open(*note, std::nullopt);
        m_activateOnOpen = true;
    }
    if (isOpeningExistingNotes()) {
        // The windows made so far are drawn before the next ones are made.
        QTimer::singleShot(0, this, &WindowManager::openNextBatch);
        return;
    }
    m_openQueue.clear();
    m_openNext = 0;
    if (m_controllers.isEmpty())
        reopenMostRecentNote();
    maybeStartLiveEditors();
    emit existingNotesOpened();
}

void WindowManager::reopenMostRecentNote()
{
    const QList<Note> &notes = m_store->notes();
    if (notes.isEmpty()) {
        const Note created = m_store->createNote();
        open(created, std::nullopt);
        return;
    }
    const Note *best = &notes.first();
    for (const Note &n : notes) {
        // Strictly later only: on a tie the note nearer the front wins.
        if (n.updatedAt > best->updatedAt)
            best = &n;
    }
    const Note chosen = *best;
    open(chosen, std::nullopt);
}

AllNotesWindowController *WindowManager::ensureAllNotesController(const QUuid &sourceNoteID)
{
    if (!m_allNotesController) {
        auto *c = new AllNotesWindowController(m_store, this, this);
        m_allNotesController = c;
        connect(c, &AllNotesWindowController::closed, this, [this, c] {
            if (m_allNotesController == c)
                m_allNotesController = nullptr;
            c->deleteLater();
        });
    }
    m_allNotesController->setSourceNoteID(sourceNoteID);
    return m_allNotesController;
}

namespace {

geo::Size sizeOf(const QWidget *w)
{
    return {double(w->width()), double(w->height())};
}

void moveToOrigin(QWidget *w, geo::Point origin)
{
    const QRectF r =
        geo::toQt({origin.x, origin.y, double(w->width()), double(w->height())}, screens::primaryScreenHeight());
    w->move(qRound(r.x()), qRound(r.y()));
}

} // namespace

void WindowManager::openAllNotes(const QUuid &sourceNoteID)
{
    AllNotesWindowController *c = ensureAllNotesController(sourceNoteID);
    QWidget *panel = c->window();
    if (!panel)
        return;
    const geo::Rect visible = screens::mainVisibleFrame().value_or(placement::kFallbackVisibleFrame);
    moveToOrigin(panel, placement::allNotesOriginForToolbar(frameFor(sourceNoteID), sizeOf(panel), visible));

    // A second request from the toolbar hides the panel.
    if (c->isVisible()) {
        c->close();
        return;
    }
    c->showWindow();
    if (QWidget *shown = c->window())
        bringForward(shown);
}

void WindowManager::openAllNotesWithSearch(const QUuid &sourceNoteID)
{
    AllNotesWindowController *c = ensureAllNotesController(sourceNoteID);
    QWidget *panel = c->window();
    if (!panel)
        return;
    const geo::Rect visible = screens::mainVisibleFrame().value_or(placement::kFallbackVisibleFrame);
    moveToOrigin(panel, placement::allNotesOriginForSearch(frameFor(sourceNoteID), sizeOf(panel), visible));
    c->showWithSearchFocused();
}

NoteWindowController *WindowManager::controller(const QUuid &noteID) const
{
    return m_controllers.value(noteID);
}

bool WindowManager::hasVisibleWindow() const
{
    for (const NoteWindowController *c : m_controllers) {
        if (c->window() && c->window()->isVisible())
            return true;
    }
    return false;
}

void WindowManager::unregister(const QUuid &noteID)
{
    // Its page (if it has one) goes back while the window is still whole.
    if (m_pool)
        m_pool->removeNote(noteID);
    if (m_focusedNote == noteID)
        m_focusedNote.reset();
    if (m_hoveredNote == noteID)
        m_hoveredNote.reset();
    m_awaitingText.remove(noteID);
    m_controllers.remove(noteID);
    if (m_states)
        m_states->recordClosed(noteID);
}

void WindowManager::setWindowStates(WindowStateStore *states)
{
    if (m_states == states)
        return;
    m_states = states;
    if (!states)
        return;
    NoteStore *store = m_store;
    // A deleted note's window is remembered while the note can be restored.
    states->setNoteExists([store](const QUuid &id) {
        return !store || store->indexOf(id) >= 0 || (store->deletedNotes() && store->deletedNotes()->entry(id));
    });
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // Quitting closes every window first; they must not be remembered as closed.
        app->installEventFilter(this);
        connect(app, &QCoreApplication::aboutToQuit, this, &WindowManager::prepareToQuit, Qt::UniqueConnection);
        if (!m_watchingStacking) {
            m_watchingStacking = true;
            m_stackingTimer.setSingleShot(true);
            m_stackingTimer.setInterval(300);
            connect(&m_stackingTimer, &QTimer::timeout, this, &WindowManager::rememberStacking);
            app->installNativeEventFilter(this);
        }
    }
}

void WindowManager::rememberStacking()
{
    if (!m_states || m_states->isFrozen())
        return;
    QList<QWidget *> windows;
    QHash<QWidget *, QUuid> ids;
    for (auto it = m_controllers.cbegin(); it != m_controllers.cend(); ++it) {
        if (QWidget *w = it.value()->window(); w && w->isVisible()) {
            windows.append(w);
            ids.insert(w, it.key());
        }
    }
    QList<QUuid> backToFront;
    for (QWidget *w : WindowStacking::shared().backToFront(windows))
        backToFront.append(ids.value(w));
    m_states->recordStacking(backToFront);
}

void WindowManager::prepareToQuit()
{
    if (!m_states)
        return;
    rememberStacking();
    m_states->freeze();
    m_states->flush();
}

bool WindowManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
        prepareToQuit();
    return QObject::eventFilter(watched, event);
}

bool WindowManager::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // The stacking is written a moment after it settles, not per restack.
    if (m_states && WindowStacking::isRestackEvent(eventType, message))
        m_stackingTimer.start();
    return false;
}

void WindowManager::watchScreens()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // Several changes come at once when a monitor goes: look once they are all in.
    auto queueRescue = [this] {
        if (m_rescueQueued)
            return;
        m_rescueQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rescueQueued = false;
            rescueOffscreenWindows();
        });
    };
    auto watch = [this, queueRescue](QScreen *screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, queueRescue);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    connect(app, &QGuiApplication::screenAdded, this, watch);
    connect(app, &QGuiApplication::screenRemoved, this, queueRescue);
}

void WindowManager::bringBackHiddenNotes()
{
    for (NoteWindowController *c : std::as_const(m_controllers)) {
        VeltropNoteWindow *w = c->window();
        if (w && (w->isMinimized() || !w->isVisible() || windowsystem::isHiddenByWindowManager(w->winId()))) {
            bringBack(w);
            w->raise();
        } else if (w) {
            // Left on another workspace: as out of sight as a minimised one.
            windowsystem::moveToCurrentDesktop(w->winId());
        }
    }
}

bool WindowManager::hasNoteInSight() const
{
    for (const NoteWindowController *c : m_controllers) {
        const VeltropNoteWindow *w = c->window();
        if (w && w->isVisible() && !w->isMinimized() && !windowsystem::isHiddenByWindowManager(w->winId()))
            return true;
    }
    return false;
}

void WindowManager::bringAllOnScreen()
{
    bringBackHiddenNotes();
    rescueOffscreenWindows();
}

void WindowManager::rescueOffscreenWindows()
{
    const QList<geo::Rect> visible = screens::visibleFrames();
    for (NoteWindowController *c : std::as_const(m_controllers)) {
        VeltropNoteWindow *w = c->window();
        if (!w)
            continue;
        const geo::Rect frame = w->frame();
        const geo::Rect rescued = placement::rescueFrame(frame, visible);
        if (!(rescued == frame))
            w->setFrame(rescued);
    }
}

void WindowManager::closeAll()
{
    if (m_allNotesController) {
        AllNotesWindowController *panel = m_allNotesController;
        m_allNotesController = nullptr;
        panel->disconnect(this);
        delete panel;
    }
    m_openQueue.clear();
    m_openNext = 0;
    QList<NoteWindowController *> controllers = m_controllers.values();
    // Lent pages go back first, whole.
    returnLentPages();
    m_controllers.clear();
    // The focused window goes last: taking it away first would hand the
    // focus to the next window, and the next, each hand-over visiting every
    // widget of every window still open.
    std::stable_partition(controllers.begin(), controllers.end(),
                          [](NoteWindowController *c) { return !(c->window() && c->window()->isActiveWindow()); });
    // Deleted, not closed: no close steps run, so nothing reaches back into
    // the registry while it is taken down. The notes are not touched.
    qDeleteAll(controllers);
}

void WindowManager::returnLentPages()
{
    // None is lent again: the pages are on their way out.
    m_lendingStopped = true;
    if (!m_pool)
        return;
    for (auto it = m_controllers.cbegin(); it != m_controllers.cend(); ++it)
        m_pool->removeNote(it.key());
}

QString WindowManager::welcomeText()
{
#if defined(Q_OS_MACOS)
    return welcomeText(Platform::MacOS);
#elif defined(Q_OS_WIN)
    return welcomeText(Platform::Windows);
#else
    return welcomeText(Platform::Linux);
#endif
}

QString WindowManager::welcomeText(Platform platform)
{
    const QString dash = QString(QChar(0x2014));
    const auto shortcut = [&](QChar key, const QString &what) {
        const QString keys = platform == Platform::MacOS ? QString(QChar(0x2318)) + key : QStringLiteral("Ctrl+") + key;
        return keys + u' ' + dash + u' ' + what;
    };
    const QString platformName = platform == Platform::MacOS     ? QStringLiteral("macOS")
                                 : platform == Platform::Windows ? QStringLiteral("Windows")
                                                                 : QStringLiteral("Linux");
    const QStringList lines{
        QStringLiteral("# Welcome to Veltrop"),
        QString(),
        QStringLiteral("Your lightweight floating notes app for %1. Notes float above all other windows so "
                       "they're always in view.")
            .arg(platformName),
        QString(),
        QStringLiteral("## Shortcuts"),
        QString(),
        shortcut(u'N', QStringLiteral("New note")),
        QString(),
        shortcut(u'F', QStringLiteral("Search all notes")),
        QString(),
        shortcut(u'P', QStringLiteral("Pin / unpin above all windows")),
        QString(),
        shortcut(u'Q', QStringLiteral("Close note")),
        QString(),
        QStringLiteral("## Tips"),
        QString(),
        QStringLiteral("- Hover over a note to reveal the toolbar and color picker"),
        QStringLiteral("- Select text to bring up the format bar"),
        QStringLiteral("- Drag a note by its top bar to move it"),
        QStringLiteral("- Click the color dot to change the note theme"),
    };
    return lines.join(u'\n');
}
