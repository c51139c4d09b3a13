// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/WindowManager.h"

#include "allnotes/AllNotesWindowController.h"
#include "editor/WebEngineEditorPage.h"
#include "models/NoteStore.h"
#include "platform/NewNotePlace.h"
#include "platform/WindowSystem.h"
#include "windows/NewNoteTyping.h"
#include "windows/NoteWindowController.h"
#include "windows/Placement.h"
#include "windows/Screens.h"
#include "windows/VeltropNoteWindow.h"
#include "windows/WindowStates.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>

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
    m_memory = new WindowMemory(m_store, m_controllers, this);
    m_liveEditors = new LiveEditors(
        this, [] { return std::make_unique<WebEngineEditorPage>(); }, this);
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
    m_liveEditors->setNotesHavePagesOfTheirOwn(bool(m_pageFactory));
}

std::optional<QUuid> WindowManager::noteShownIn(const QWindow *window) const
{
    for (auto it = m_controllers.cbegin(); it != m_controllers.cend(); ++it) {
        if (it.value()->window() && it.value()->window()->windowHandle() == window)
            return it.key();
    }
    return std::nullopt;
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
            m_memory->keepDeletedFrame(noteID, c->window()->frame());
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
    const std::optional<WindowState> remembered = m_memory->recall(note.id);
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
    m_liveEditors->awaitText(note.id);
    connect(c, &NoteWindowController::textOnScreen, this, [this, id = note.id] { m_liveEditors->textShown(id); });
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

    m_memory->follow(c);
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

void WindowManager::openInBackground(const Note &note, std::optional<geo::Rect> frame)
{
    if (m_controllers.contains(note.id)) {
        if (VeltropNoteWindow *w = m_controllers.value(note.id)->window(); w && frame)
            w->setFrame(*frame);
        return;
    }
    // A note that arrived from elsewhere opens as it was left on this machine,
    // else as a new note would.
    if (!frame && !m_memory->recall(note.id))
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
    const bool remembered = m_memory->recall(note.id).has_value();
    const std::optional<geo::Rect> frame = m_memory->takeDeletedFrame(note.id);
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
        m_openQueue = m_memory->startUpOrder(notes);
        m_openNext = 0;
        // The front note takes the keyboard only when no other program has
        // it: starting (at login, say) never takes it from the program in use.
        const std::optional<quintptr> active = windowsystem::activeWindow();
        m_focusFrontOnStart = !active || *active == 0;
        // Every note closed: they stay so; the tray (or a second launch) opens them.
        if (m_openQueue.isEmpty()) {
            m_liveEditors->maybeStart();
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
    m_liveEditors->maybeStart();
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
    m_liveEditors->forget(noteID);
    m_controllers.remove(noteID);
    m_memory->recordClosed(noteID);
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
    m_liveEditors->returnLentPages();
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
