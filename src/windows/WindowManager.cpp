#include "windows/WindowManager.h"

#include "allnotes/AllNotesWindowController.h"
#include "editor/WebEngineEditorPage.h"
#include "models/NoteStore.h"
#include "windows/NoteWindowController.h"
#include "windows/Placement.h"
#include "windows/Screens.h"
#include "windows/VeltropNoteWindow.h"

#include <QCoreApplication>

#include <algorithm>
#include <QStringList>
#include <QWidget>


namespace {

void bringForward(QWidget *window)
{
    window->raise();
    window->activateWindow();
}

} // namespace

WindowManager::WindowManager(NoteStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    m_pageFactory = [](QWidget *parent) -> EditorPage * { return new WebEngineEditorPage(parent); };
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

void WindowManager::setPageFactory(PageFactory factory)
{
    m_pageFactory = std::move(factory);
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
        }
        return;
    }

    EditorPage *page = m_pageFactory ? m_pageFactory(nullptr) : nullptr;
    auto *c = new NoteWindowController(note, m_store, this, page);
    m_controllers.insert(note.id, c);
    // Placed before it is shown: it never flashes at the centre, and window
    // managers honour the position a window is mapped at more reliably than
    // a move right after mapping.
    if (frame)
        c->window()->setFrame(*frame);
    if (!m_activateOnOpen) {
        // Shown in its place in the stack without taking the focus: each
        // activation makes Qt visit every widget of every window, so focusing
        // each of many windows in turn would cost the square of their number.
        VeltropNoteWindow *w = c->window();
        w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        c->showWindow();
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
        w->raise();
        return;
    }
    c->showWindow();
    bringForward(c->window());
}

void WindowManager::selectNote(const QUuid &chosen, const QUuid &source)
{
    if (m_allNotesController)
        m_allNotesController->close();

    const std::optional<Note> note = m_store->note(chosen);
    if (!note)
        return;
    if (m_controllers.contains(chosen)) {
        open(*note, std::nullopt);
        return;
    }
    const std::optional<geo::Rect> sourceFrame = frameFor(source);
    if (!sourceFrame || chosen == source) {
        open(*note, std::nullopt);
        return;
    }
    open(*note, placement::cascade(*sourceFrame, screens::mainVisibleFrame()));
}

void WindowManager::openAllExistingNotes()
{
    // A copy: opening a window may write to the store.
    const QList<Note> notes = m_store->notes();
    if (!notes.isEmpty()) {
        // Newest first, so the oldest ends up in front; only that one takes
        // the focus.
        m_activateOnOpen = false;
        for (qsizetype i = 0; i + 1 < notes.size(); ++i)
            open(notes.at(i), std::nullopt);
        m_activateOnOpen = true;
        open(notes.last(), std::nullopt);
        return;
    }
    const Note created = m_store->createNote();
    m_store->update(created.id, welcomeText());
    open(m_store->note(created.id).value_or(created), std::nullopt);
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
    const QRectF r = geo::toQt({origin.x, origin.y, double(w->width()), double(w->height())},
                               screens::primaryScreenHeight());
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
    m_controllers.remove(noteID);
}

void WindowManager::closeAll()
{
    if (m_allNotesController) {
        AllNotesWindowController *panel = m_allNotesController;
        m_allNotesController = nullptr;
        panel->disconnect(this);
        delete panel;
    }
    QList<NoteWindowController *> controllers = m_controllers.values();
    m_controllers.clear();
    // The focused window goes last: taking it away first would hand the
    // focus to the next window, and the next, each hand-over visiting every
    // widget of every window still open.
    std::stable_partition(controllers.begin(), controllers.end(), [](NoteWindowController *c) {
        return !(c->window() && c->window()->isActiveWindow());
    });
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
        const QString keys = platform == Platform::MacOS ? QString(QChar(0x2318)) + key
                                                         : QStringLiteral("Ctrl+") + key;
        return keys + u' ' + dash + u' ' + what;
    };
    const QString platformName = platform == Platform::MacOS  ? QStringLiteral("macOS")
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
        QStringLiteral("- Drag anywhere on the note to reposition it"),
        QStringLiteral("- Click the color dot to change the note theme"),
    };
    return lines.join(u'\n');
}
