// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/NoteWindows.h"

#include "editor/NoteSession.h"
#include "editor/WebEngineEditorPage.h"
#include "models/NoteStore.h"
#include "platform/NewNotePlace.h"
#include "platform/WindowSystem.h"
#include "views/NativeNoteText.h"
#include "windows/NewNoteTyping.h"
#include "windows/NoteWindow.h"
#include "windows/NoteWindowController.h"
#include "windows/NotesInSight.h"
#include "windows/NotesPanel.h"
#include "windows/Placement.h"
#include "windows/Screens.h"
#include "windows/WelcomeNote.h"
#include "windows/WindowStacking.h"
#include "windows/WindowStates.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

NoteWindows::NoteWindows(NoteStore *store, const NoteWindowServices &services, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_services(services)
{
    m_memory = new WindowMemory(m_store, m_controllers, m_services.stacking, this);
    m_panel = new NotesPanel(m_store, this, &m_services.searchIndex, this);
    // The note in front takes the keyboard the panel gives up.
    connect(m_panel, &NotesPanel::keyboardUnclaimed, this, [this] {
        const QList<NoteWindow *> open = windows();
        const QList<QWidget *> stacked = m_services.stacking.backToFront(QList<QWidget *>(open.cbegin(), open.cend()));
        if (!stacked.isEmpty())
            insight::bringForward(stacked.constLast());
    });
    m_liveEditors = new LiveEditors(
        this, [] { return std::make_unique<WebEngineEditorPage>(); }, this);
    NewNoteTyping::Hooks hooks;
    hooks.isNoteWindow = [this](const QWidget *window) {
        return std::any_of(m_controllers.cbegin(), m_controllers.cend(),
                           [window](const NoteWindowController *c) { return c->window() == window; });
    };
    hooks.now = [clock = std::make_shared<QElapsedTimer>()] {
        if (!clock->isValid())
            clock->start();
        return clock->elapsed();
    };
    m_newNoteTyping = new NewNoteTyping(std::move(hooks), this);
    insight::watchScreens(this, [this] { rescueOffscreenWindows(); });
    if (m_store) {
        connect(m_store, &NoteStore::externalChangesMerged, this, &NoteWindows::showMergedChanges);
        // A note's change concerns its own window only.
        connect(m_store, &NoteStore::noteChanged, this, [this](const QUuid &id) {
            if (NoteWindowController *c = m_controllers.value(id))
                c->session()->takeStoredChange();
        });
    }
}

NoteWindows::~NoteWindows()
{
    closeAll();
}

void NoteWindows::showMergedChanges(const QList<QUuid> &added, const QList<QUuid> &removed)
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

void NoteWindows::keepNoteInUseInFront()
{
    for (const NoteWindowController *c : std::as_const(m_controllers)) {
        if (c->window() && c->window()->isActiveWindow()) {
            c->window()->raise();
            return;
        }
    }
}

void NoteWindows::setPageFactory(PageFactory factory)
{
    m_pageFactory = std::move(factory);
    m_liveEditors->setNotesHavePagesOfTheirOwn(bool(m_pageFactory));
}

bool NoteWindows::pinnedNoteOver(const NoteWindowController *self, const QRect &frame) const
{
    return std::any_of(m_controllers.cbegin(), m_controllers.cend(), [&](const NoteWindowController *c) {
        return c != self && c->isPinned() && c->window() && c->window()->isVisible()
               && c->window()->frameGeometry().intersects(frame);
    });
}

bool NoteWindows::takeActive(const QUuid &noteID, const QPoint &pos, bool pointerMoved)
{
    const auto stillUnder = [&](const QUuid &id) {
        const NoteWindowController *c = m_controllers.value(id);
        return c && c->window() && c->window()->isVisible() && c->window()->frameGeometry().contains(pos);
    };
    if (m_activeNoteID == noteID || !(pointerMoved || !m_activeNoteID || !stillUnder(*m_activeNoteID)))
        return false;
    m_activeNoteID = noteID;
    return true;
}

std::optional<QUuid> NoteWindows::noteShownIn(const QWindow *window) const
{
    for (auto it = m_controllers.cbegin(); it != m_controllers.cend(); ++it) {
        if (it.value()->window() && it.value()->window()->windowHandle() == window)
            return it.key();
    }
    return std::nullopt;
}

std::optional<geo::Rect> NoteWindows::frameFor(const QUuid &noteID) const
{
    const NoteWindowController *c = m_controllers.value(noteID);
    if (!c || !c->window())
        return std::nullopt;
    return c->window()->frame();
}

void NoteWindows::close(const QUuid &noteID)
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

void NoteWindows::open(const Note &note, std::optional<geo::Rect> frame)
{
    if (NoteWindowController *existing = m_controllers.value(note.id)) {
        // Brought forward as it is; its content is not rebuilt from `note`.
        if (NoteWindow *w = existing->window()) {
            if (frame)
                w->setFrame(*frame);
            insight::bringForward(w);
            existing->focusEditor();
        }
        return;
    }

    NoteWindowController *c = createController(note, frame, m_activateOnOpen);
    if (m_activateOnOpen) {
        insight::bringForward(c->window());
    } else {
        // Shown in its place in the stack without taking the focus: each
        // activation makes Qt visit every widget of every window, so focusing
        // each of many windows in turn would cost the square of their number.
        c->window()->raise();
    }
}

NoteWindowController *NoteWindows::createController(const Note &note, std::optional<geo::Rect> frame, bool activate)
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
    const QUuid id = note.id;
    connect(c, &NoteWindowController::closed, this, [this, id] { unregister(id); });
    connect(c, &NoteWindowController::allNotesRequested, this, [this, id] { openAllNotes(id); });
    connect(c, &NoteWindowController::editorWanted, m_liveEditors, [this, id] { m_liveEditors->noteWantsEditor(id); });
    // The note in the active window is the one being typed in: a merge
    // never replaces its text.
    connect(c, &NoteWindowController::inUseChanged, this, [this, id](bool inUse) {
        if (m_store)
            m_store->setEditing(id, inUse);
    });
    connect(c, &NoteWindowController::hoverChanged, m_liveEditors,
            [this, id](bool hovered) { m_liveEditors->noteHovered(id, hovered); });
    connect(c, &NoteWindowController::newNoteBesideRequested, this,
            [this](const Note &fresh, std::optional<geo::Rect> frame) {
                if (frame)
                    openNewNote(fresh, frame);
                else
                    open(fresh, std::nullopt);
            });
    m_liveEditors->awaitText(id);
    connect(c, &NoteWindowController::textOnScreen, m_liveEditors, [this, id] { m_liveEditors->textShown(id); });
    connect(c, &NoteWindowController::textOnScreen, this, [this, id] {
        if (m_startUnshown.remove(id) && m_waitingForShown && m_startUnshown.isEmpty()) {
            m_waitingForShown = false;
            QTimer::singleShot(0, this, &NoteWindows::openNextBatch);
        }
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

    m_memory->follow(c);
    return c;
}

std::optional<geo::Rect> NoteWindows::newNoteFrame(std::optional<geo::Rect> frame) const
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

void NoteWindows::openNewNote(const Note &note, std::optional<geo::Rect> frame)
{
    open(note, newNoteFrame(frame));
    NoteWindowController *c = m_controllers.value(note.id);
    if (!c || !c->window())
        return;
    m_newNoteTyping->begin(c->window(), [c = QPointer<NoteWindowController>(c)]() -> QWidget * {
        return c ? c->editorKeyTarget() : nullptr;
    });
}

void NoteWindows::openInBackground(const Note &note, std::optional<geo::Rect> frame)
{
    if (m_controllers.contains(note.id)) {
        if (NoteWindow *w = m_controllers.value(note.id)->window(); w && frame)
            w->setFrame(*frame);
        return;
    }
    // A note that arrived from elsewhere opens as it was left on this machine,
    // else as a new note would.
    if (!frame && !m_memory->recall(note.id))
        frame = newNoteFrame(std::nullopt);
    createController(note, frame, false);
}

void NoteWindows::selectNote(const QUuid &chosen, const QUuid &source)
{
    m_panel->close();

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

NoteWindowRegistry::WindowShown NoteWindows::windowShown(const QUuid &noteID) const
{
    const NoteWindowController *c = m_controllers.value(noteID);
    if (!c || !c->window())
        return WindowShown::Closed;
    return c->isPinned() ? WindowShown::Pinned : WindowShown::Open;
}

void NoteWindows::openRestored(const Note &note, const QUuid &source)
{
    const bool remembered = m_memory->recall(note.id).has_value();
    const std::optional<geo::Rect> frame = m_memory->takeDeletedFrame(note.id);
    if (m_controllers.contains(note.id) || !(remembered || frame)) {
        selectNote(note.id, source);
        return;
    }
    m_panel->close();
    open(note, remembered ? std::nullopt : frame);
}

void NoteWindows::openAllExistingNotes()
{
    const QList<Note> &notes = m_store->notes();
    if (!notes.isEmpty()) {
        // Back to front as they were stacked last time; notes without a
        // remembered place go behind them, newest first. A window the user
        // closed stays closed.
        m_openQueue = m_memory->startUpOrder(notes);
        m_openNext = 0;
        m_stackOrder = m_openQueue;
        // A note too long to read as Markdown takes seconds to make ready:
        // every other note is on screen before it is made, and it then goes
        // back to its place in the stack.
        const auto isShort = [this](const QUuid &id) {
            const std::optional<Note> n = m_store->note(id);
            return !n || !NativeNoteText::showsAsPlainText(n->content);
        };
        m_longFrom = std::stable_partition(m_openQueue.begin(), m_openQueue.end(), isShort) - m_openQueue.begin();
        m_startUnshown.clear();
        m_waitingForShown = false;
        m_longWaitOver = false;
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
    m_store->update(created.id, welcome::text());
    open(m_store->note(created.id).value_or(created), std::nullopt);
}

void NoteWindows::openNextBatch()
{
    if (!isOpeningExistingNotes())
        return;
    for (int made = 0; isOpeningExistingNotes() && (m_openBatch <= 0 || made < m_openBatch); ++made) {
        if (waitBeforeLongNotes())
            return;
        const bool isLong = m_openNext >= m_longFrom;
        const QUuid id = m_openQueue.at(m_openNext++);
        // Between batches a note may have been opened by the user (it stays
        // as it is) or deleted (nothing to open).
        if (m_controllers.contains(id))
            continue;
        const std::optional<Note> note = m_store->note(id);
        if (!note)
            continue;
        // The note in front takes the keyboard, whenever it is made.
        m_activateOnOpen = m_focusFrontOnStart && id == m_stackOrder.last();
        open(*note, std::nullopt);
        m_activateOnOpen = true;
        if (isLong)
            restackInFrontOf(id);
        else
            m_startUnshown.insert(id);
    }
    if (isOpeningExistingNotes()) {
        // The windows made so far are drawn before the next ones are made.
        QTimer::singleShot(0, this, &NoteWindows::openNextBatch);
        return;
    }
    m_openQueue.clear();
    m_openNext = 0;
    if (m_controllers.isEmpty())
        reopenMostRecentNote();
    m_liveEditors->maybeStart();
    emit existingNotesOpened();
}

bool NoteWindows::waitBeforeLongNotes()
{
    if (m_openNext != m_longFrom || m_longWaitOver)
        return false;
    m_longWaitOver = true;
    // Drawn windows come from the event loop; the wait ends when the last
    // of them shows its text, or after a while if one never does.
    m_startUnshown.removeIf([this](const QUuid &id) { return !m_controllers.contains(id); });
    if (m_startUnshown.isEmpty())
        return false;
    m_waitingForShown = true;
    QTimer::singleShot(3000, this, [this] {
        if (!m_waitingForShown)
            return;
        m_waitingForShown = false;
        openNextBatch();
    });
    return true;
}

void NoteWindows::restackInFrontOf(const QUuid &noteID)
{
    const qsizetype at = m_stackOrder.indexOf(noteID);
    for (qsizetype i = at + 1; at >= 0 && i < m_stackOrder.size(); ++i) {
        if (NoteWindowController *c = m_controllers.value(m_stackOrder.at(i)); c && c->window())
            c->window()->raise();
    }
}

void NoteWindows::reopenMostRecentNote()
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

NoteWindowController *NoteWindows::controller(const QUuid &noteID) const
{
    return m_controllers.value(noteID);
}

bool NoteWindows::hasVisibleWindow() const
{
    for (const NoteWindowController *c : m_controllers) {
        if (c->window() && c->window()->isVisible())
            return true;
    }
    return false;
}

void NoteWindows::unregister(const QUuid &noteID)
{
    m_liveEditors->forget(noteID);
    m_controllers.remove(noteID);
    if (m_store)
        m_store->setEditing(noteID, false);
    m_memory->recordClosed(noteID);
}

void NoteWindows::bringBackHiddenNotes()
{
    insight::bringBackHidden(windows());
}

bool NoteWindows::hasNoteInSight() const
{
    return insight::anyInSight(windows());
}

void NoteWindows::bringAllOnScreen()
{
    bringBackHiddenNotes();
    rescueOffscreenWindows();
}

void NoteWindows::rescueOffscreenWindows()
{
    insight::rescueOffscreen(windows());
}

QList<NoteWindow *> NoteWindows::windows() const
{
    QList<NoteWindow *> out;
    for (const NoteWindowController *c : m_controllers) {
        if (c->window())
            out << c->window();
    }
    return out;
}

void NoteWindows::closeAll()
{
    m_panel->takeDown();
    m_openQueue.clear();
    m_openNext = 0;
    QList<NoteWindowController *> controllers = m_controllers.values();
    // Lent pages go back first, whole.
    m_liveEditors->returnLentPages();
    for (auto it = m_controllers.cbegin(); m_store && it != m_controllers.cend(); ++it)
        m_store->setEditing(it.key(), false);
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
