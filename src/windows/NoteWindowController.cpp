// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/NoteWindowController.h"

#include "allnotes/AllNotesWindowController.h"
#include "editor/EditorBridge.h"
#include "editor/EditorPage.h"
#include "editor/NoteSession.h"
#include "editor/PendingKeys.h"
#include "models/NoteMetrics.h"
#include "models/NoteStore.h"
#include "platform/ClickSound.h"
#include "platform/NewNotePlace.h"
#include "platform/Trace.h"
#include "views/BidiText.h"
#include "views/NoteColorPicker.h"
#include "views/NoteToolbar.h"
#include "views/NoteView.h"
#include "windows/FormatPanel.h"
#include "windows/HoverPoll.h"
#include "windows/NoteControlsFocus.h"
#include "windows/NoteWindow.h"
#include "windows/Screens.h"
#include "windows/WindowStacking.h"

#include "editor/PageEditor.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <cmath>

NoteWindowController::NoteWindowController(const Note &note, NoteStore *store, NoteWindowPeers *peers, EditorPage *page,
                                           QObject *parent)
    : QObject(parent)
    , m_noteID(note.id)
    , m_store(store)
    , m_peers(peers)
    , m_session(new NoteSession(note.id, store, this))
    , m_bridge(new EditorBridge(this))
{
    m_window = new NoteWindow;
    if (auto visible = screens::mainVisibleFrame())
        m_window->setFrame(newnote::centredOn(*visible));
    // New notes start pinned above all other windows.
    m_window->setWindowFlag(Qt::WindowStaysOnTopHint, true);

    m_view = new NoteView(m_session, m_bridge, page, m_window);
    m_window->setContent(m_view);

    connect(m_view, &NoteView::editorHeightChanged, this, &NoteWindowController::resizeToFit);
    connect(m_view, &NoteView::pinRequested, this, &NoteWindowController::togglePin);
    connect(m_view, &NoteView::allNotesRequested, this, &NoteWindowController::allNotesRequested);
    connect(m_view, &NoteView::newNoteRequested, this, &NoteWindowController::createNoteBeside);
    connect(m_view, &NoteView::editorWanted, this, &NoteWindowController::editorWanted);
    if (m_peers)
        connect(m_view, &NoteView::swatchChosen, this, [this] { m_peers->clickSound().playClick(); });

    m_window->installEventFilter(this);
    // The controls in the order the keyboard visits them, as they read: the
    // window buttons, the toolbar, the colour dot.
    auto *toolbar = m_view->findChild<NoteToolbar *>();
    auto *picker = m_view->findChild<NoteColorPicker *>();
    m_controlsFocus = new NoteControlsFocus(
        {m_window->button(WindowButton::Kind::Close), m_window->button(WindowButton::Kind::Zoom), toolbar->pinButton(),
         toolbar->allNotesButton(), toolbar->newNoteButton(), picker},
        picker, [this] { focusEditor(); }, this);
    connect(m_controlsFocus, &NoteControlsFocus::activeChanged, this, &NoteWindowController::pollHover);
    connect(m_window, &NoteWindow::zoomRequested, this, &NoteWindowController::fitToText);
    connect(m_window, &NoteWindow::resized, this, &NoteWindowController::onWindowResized);
    connect(m_window, &NoteWindow::willClose, this, &NoteWindowController::onWindowClosing);
    // The panel goes wherever its note goes.
    connect(m_window, &NoteWindow::moved, this, [this] {
        if (m_formatPanel && m_formatPanel->isVisible())
            updateFormatPanel(m_lastState);
    });

    // The window's title is the note's: window lists, pagers and screen
    // readers name the note by it.
    auto updateTitle = [this](const QString &noteTitle) {
        // Without its direction overrides: window lists and pagers would show
        // "gnp.exe" as "exe.png", as the card would.
        const QString title = bidi::withoutControls(noteTitle);
        if (m_window && m_window->windowTitle() != title)
            m_window->setWindowTitle(title);
    };
    updateTitle(m_session->title());
    connect(m_session, &NoteSession::titleChanged, this, updateTitle);

    // The editor is what a note window is for: it holds the window's focus
    // (given to it whenever the window is activated), and once its page shows
    // the text it takes the caret, so typing goes into the note at once.
    if (QWidget *editorWidget = m_view->editorWidget())
        editorWidget->setFocus(Qt::OtherFocusReason);
    else
        m_view->setFocus(Qt::OtherFocusReason);
    connect(m_view, &NoteView::editorTextShown, this, &NoteWindowController::focusEditor);

    // Benchmarks and end-to-end tests wait for this line instead of guessing
    // when the note's text is on screen (drawn natively or by its page).
    connect(m_view, &NoteView::textOnScreen, this, [this] {
        const bool first = !m_shownText;
        m_shownText = true;
        trace::line(QStringLiteral("ready %1 %2").arg(m_noteID.toString(QUuid::WithoutBraces)).arg(trace::steadyMs()));
        if (first)
            emit textOnScreen();
    });
    // Which notes have a live editor, for end-to-end tests and the benchmark.
    connect(m_view, &NoteView::nativeShownChanged, this, [this](bool native) {
        trace::line(QStringLiteral("%1 %2 %3")
                        .arg(native ? QStringLiteral("native") : QStringLiteral("live"),
                             m_noteID.toString(QUuid::WithoutBraces))
                        .arg(trace::steadyMs()));
    });

    setupFormatPanel();
    m_bridge->setPinned(isPinned());
}

NoteWindowController::~NoteWindowController()
{
    for (const auto &c : std::as_const(m_appActivationObservers))
        disconnect(c);
    // The window owns the view, the page and the panel.
    delete m_window;
}

void NoteWindowController::showWindow()
{
    if (!m_window)
        return;
    // The native text's height is known now: the window maps at its size.
    if (m_view->isNativeShown()) {
        m_view->prepareWidth(m_window->width());
        // As the page would: a text as high as the least height says nothing.
        if (std::abs(m_view->editorHeight() - notemetrics::kMinEditorHeight) > 1)
            resizeToFit(m_view->editorHeight());
    }
    m_window->show();
}

void NoteWindowController::attachPage(EditorPage *page, bool ready)
{
    m_view->attachPage(page, ready);
}

void NoteWindowController::detachPage()
{
    m_view->detachPage();
}

bool NoteWindowController::isPinned() const
{
    return m_window && m_pinned;
}

bool NoteWindowController::isKeptAbove() const
{
    return m_window && m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void NoteWindowController::togglePin()
{
    if (!m_window) {
        m_bridge->setPinned(false);
        return;
    }
    m_pinned = !m_pinned;
    // Unpinned by the user, it goes to the layer of unpinned notes at once.
    m_lifted = false;
    applyKeptAbove();
    m_bridge->setPinned(m_pinned);
    emit pinnedChanged(m_pinned);
}

void NoteWindowController::liftWhileInUse(bool lifted)
{
    m_lifted = lifted;
    applyKeptAbove();
    if (m_lifted && m_inUse && m_window && isKeptAbove())
        m_window->raise();
}

bool NoteWindowController::overlapsPinnedNote() const
{
    return m_peers && m_window && m_peers->pinnedNoteOver(this, m_window->frameGeometry());
}

void NoteWindowController::applyKeptAbove()
{
    // An unpinned note the user chose is lifted while in use, only where a
    // pinned note would hide part of it: otherwise it keeps its own layer.
    const bool above = m_pinned || (m_inUse && m_lifted && overlapsPinnedNote());
    if (!m_window || isKeptAbove() == above)
        return;
    // setWindowFlags would re-create a visible window (hiding it and losing
    // its place); telling the existing native window is enough.
    Qt::WindowFlags flags = m_window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, above);
    m_window->overrideWindowFlags(flags);
    if (QWindow *handle = m_window->windowHandle())
        handle->setFlags(flags);
    // Lifted into the pinned notes' layer: on top of it, not under them.
    if (above && !m_pinned)
        m_window->raise();
}

void NoteWindowController::resizeToFit(double editorHeight)
{
    std::optional<geo::Rect> frame;
    if (m_window)
        frame = m_window->frame();
    double limit = placement::kFallbackScreenLimit;
    const std::optional<geo::Rect> visible = screens::visibleFrameFor(m_window);
    if (visible)
        limit = visible->height;

    auto next = m_fitting.resizeToFit(editorHeight, frame, limit,
                                      m_window ? m_window->minimumHeight() : placement::kNoteHeight);
    if (!next || !m_window)
        return;
    // Growing near the bottom of the screen would push the footer out of reach;
    // shrinking again brings the window back down.
    if (visible) {
        next = placement::keepWholeWhileGrowing(*frame, *next, *visible);
        next = m_growthReturn.settle(*frame, *next, *visible);
    }
    m_isResizingProgrammatically = true;
    m_window->setFrame(*next);
    m_isResizingProgrammatically = false;
    m_growthReturn.took(m_window->frame());
}

void NoteWindowController::fitToText()
{
    // The user's own height gives way: the window is as high as its text.
    m_fitting.isHeightManuallyReduced = false;
    resizeToFit(m_fitting.currentEditorHeight);
}

void NoteWindowController::restoreUserFrame(const geo::Rect &frame, bool heightByHand)
{
    if (!m_window)
        return;
    m_isResizingProgrammatically = true;
    m_window->setFrame(frame);
    m_isResizingProgrammatically = false;
    m_fitting.isHeightManuallyReduced = heightByHand;
}

void NoteWindowController::onWindowResized()
{
    if (m_isResizingProgrammatically || !m_window)
        return;
    m_fitting.userResized(m_window->frame().height);
}

void NoteWindowController::setCursorPositionSource(std::function<QPoint()> source)
{
    m_cursorPosition = std::move(source);
}

bool NoteWindowController::isHoverPollRunning() const
{
    return bool(m_hoverConnection);
}

void NoteWindowController::pollHover()
{
    if (!m_window || !m_peers)
        return;
    HoverPoll &poll = m_peers->hoverPoll();
    const QPoint pos = m_cursorPosition ? m_cursorPosition() : poll.position();
    // The note is under the pointer where it, its format panel or its colour
    // grid is the topmost of our windows: of overlapping notes only the one
    // in front counts. A hidden format panel no longer covers anything.
    QWidget *top = poll.topmostWindowAt(pos);
    const bool hovered = top && WindowStacking::ownerWindow(top) == m_window;
    // Windows restacked under a pointer at rest (a note unpinned and sunk
    // below another) are no pointer entering a note: the note keyboard
    // shortcuts act on stays the one the pointer went to last, as long as
    // the pointer is still over it (moved away, it is left).
    const bool pointerMoved = !m_lastPointer || *m_lastPointer != pos;
    m_lastPointer = pos;
    if (hovered) {
        if (m_peers->takeActive(m_noteID, pos, pointerMoved)) {
            trace::line(QStringLiteral("target ") + m_noteID.toString(QUuid::WithoutBraces));
        }
    }
    // The controls show as well while the keyboard is among them.
    const bool shown = hovered || m_controlsFocus->isActive();
    if (shown == m_bridge->isWindowHovered())
        return;

    m_bridge->setWindowHovered(shown);
    m_window->setWindowButtonsVisible(shown);
    emit hoverChanged(shown);
    // End-to-end tests wait for this line before acting on "the note under
    // the pointer".
    if (hovered)
        trace::line(QStringLiteral("hovered ") + m_noteID.toString(QUuid::WithoutBraces));
}

FormatPanel *NoteWindowController::formatPanel()
{
    if (!m_formatPanel && m_window && !m_closed)
        m_formatPanel = new FormatPanel(m_bridge, m_window);
    return m_formatPanel;
}

void NoteWindowController::setupFormatPanel()
{
    if (m_peers)
        m_hoverConnection = connect(&m_peers->hoverPoll(), &HoverPoll::tick, this, &NoteWindowController::pollHover);

    // Every state, starting with the current one, is handled on the event
    // loop, after the report that raised it has been dealt with.
    auto deliver = [this](const FormatState &state) {
        QMetaObject::invokeMethod(
            this, [this, state] { updateFormatPanel(state); }, Qt::QueuedConnection);
    };
    connect(m_bridge, &EditorBridge::formatChanged, this, deliver);
    deliver(m_bridge->state());

    m_appActivationObservers << connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                        [this](Qt::ApplicationState state) {
                                            if (state != Qt::ApplicationActive)
                                                onApplicationDeactivated();
                                        });
    // The bar goes when its note loses the keyboard (to another note, the
    // all-notes panel, another application).
    m_focusObserver = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        if (m_formatPanel && m_formatPanel->isVisible() && keyboardElsewhere())
            dismissFormatBar();
    });
    m_appActivationObservers << connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                        [this](Qt::ApplicationState state) {
                                            if (state == Qt::ApplicationActive)
                                                onApplicationActivated();
                                        });
}

void NoteWindowController::updateFormatPanel(const FormatState &state)
{
    if (!m_window || m_closed)
        return;
    m_lastState = state;
    if (!state.visible) {
        if (m_formatPanel)
            m_formatPanel->hide();
        return;
    }
    // A page keeps its selection, and may report it, after its note lost
    // the keyboard: the bar stays with the note being worked in.
    if (keyboardElsewhere()) {
        dismissFormatBar();
        return;
    }
    // Escape closes the bar; the window sees keys before its widgets do.
    if (QWindow *handle = m_window->windowHandle())
        handle->installEventFilter(this);
    FormatPanel *panel = formatPanel();
    const geo::Rect frame = placement::formatPanelFrame(m_window->frame(), state.selectionRect);
    const QRectF r = geo::toQt(frame, screens::primaryScreenHeight());
    panel->place(QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height())));
    if (!panel->isVisible())
        panel->show();
}

void NoteWindowController::dismissFormatBar()
{
    if (m_formatPanel)
        m_formatPanel->hide();
    // The bridge's state is what the note shows of the bar (its title hides
    // under it): it says hidden until the page reports again.
    FormatState state = m_bridge->state();
    if (state.visible) {
        state.visible = false;
        m_bridge->setState(state);
    }
}

bool NoteWindowController::keyboardElsewhere() const
{
    if (!m_window)
        return true;
    // A menu holds the keyboard while it is open: the bar's own, or another's.
    if (QWidget *popup = QApplication::activePopupWidget())
        return WindowStacking::ownerWindow(popup) != m_window;
    // No window of ours with the keyboard: the application is inactive, and
    // the page loses its focus with it (onApplicationDeactivated).
    const QWindow *focus = QGuiApplication::focusWindow();
    return focus && focus != m_window->windowHandle() && !(m_formatPanel && focus == m_formatPanel->windowHandle());
}

bool NoteWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && !m_closed
        && (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)) {
        m_inUse = event->type() == QEvent::WindowActivate;
        applyKeptAbove();
        emit inUseChanged(m_inUse);
    }
    if (event->type() == QEvent::KeyPress && m_window && watched == m_window->windowHandle()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && m_formatPanel
            && m_formatPanel->isVisible()) {
            dismissFormatBar();
            return true; // the bar's key, not the text's
        }
    }
    return QObject::eventFilter(watched, event);
}

void NoteWindowController::onApplicationDeactivated()
{
    m_bridge->blurEditor();
    if (m_bridge->isWindowHovered() && m_window)
        m_window->updateCloseButtonForActiveState();
}

void NoteWindowController::onApplicationActivated()
{
    if (!m_window)
        return;
    // Each note's editor regains the focus within its own window.
    if (QWidget *w = m_view->editorWidget())
        w->setFocus(Qt::ActiveWindowFocusReason);
    else
        m_view->setFocus(Qt::ActiveWindowFocusReason);
    m_bridge->focusEditor();
    if (m_bridge->isWindowHovered())
        m_window->updateCloseButtonForActiveState();
}

void NoteWindowController::toggleControlsFocus()
{
    if (m_window && !m_closed)
        m_controlsFocus->toggle();
}

void NoteWindowController::focusEditor()
{
    if (!m_window)
        return;
    if (QWidget *w = m_view->editorWidget())
        w->setFocus(Qt::OtherFocusReason);
    else
        m_view->setFocus(Qt::OtherFocusReason);
    m_bridge->focusEditor();
}

QWidget *NoteWindowController::editorKeyTarget() const
{
    QWidget *w = m_view ? m_view->editorWidget() : nullptr;
    return PendingKeys::keyTarget(w ? w : m_view);
}

void NoteWindowController::createNoteBeside()
{
    const Note note = m_store->createNote();
    if (!m_window) {
        emit newNoteBesideRequested(note, std::nullopt);
        return;
    }
    const geo::Rect current = m_window->frame();
    const geo::Rect visible = screens::visibleFrameFor(m_window).value_or(placement::kFallbackVisibleFrame);
    emit newNoteBesideRequested(note, newnote::besideCurrent(current, visible));
}

void NoteWindowController::onWindowClosing()
{
    if (m_closed)
        return;
    m_closed = true;
    disconnect(m_hoverConnection);
    m_hoverConnection = {};
    if (m_formatPanel) {
        m_formatPanel->close();
        delete m_formatPanel;
    }
    for (const auto &c : std::as_const(m_appActivationObservers))
        disconnect(c);
    m_appActivationObservers.clear();
    disconnect(m_focusObserver);
    emit closed();
    deleteLater();
}
