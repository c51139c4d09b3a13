// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/LiveEditors.h"

#include "editor/EditorPage.h"
#include "platform/Trace.h"
#include "windows/NoteWindowController.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

LiveEditors::LiveEditors(EditorHosts *hosts, EditorPool::PageFactory factory, QObject *parent)
    : QObject(parent)
    , m_hosts(hosts)
{
    usePool(std::move(factory));
    m_restTimer = new QTimer(this);
    m_restTimer->setSingleShot(true);
    // End-to-end tests and the memory benchmark wait seconds, not half a minute.
    const int restMs = qEnvironmentVariableIntValue("VELTROP_EDITOR_REST_MS");
    m_restTimer->setInterval(restMs > 0 ? restMs : kRestDelayMs);
    connect(m_restTimer, &QTimer::timeout, this, &LiveEditors::rest);
    followFocusWindow();
}

void LiveEditors::setRestDelay(int ms)
{
    m_restTimer->setInterval(ms);
    if (m_restTimer->isActive())
        m_restTimer->start();
}

void LiveEditors::lookForRest()
{
    if (!lending() || m_focusedNote || m_hoveredNote) {
        m_restTimer->stop();
        m_atRest = false;
        return;
    }
    if (!m_restTimer->isActive() && !m_atRest)
        m_restTimer->start();
}

void LiveEditors::rest()
{
    if (!lending() || m_focusedNote || m_hoveredNote)
        return;
    m_atRest = true;
    m_pool->releaseAll();
    trace::line(QStringLiteral("rest %1").arg(trace::steadyMs()));
}

void LiveEditors::usePool(EditorPool::PageFactory factory, int limit)
{
    delete m_pool;
    m_pool = new EditorPool(std::move(factory), limit, this);
    connect(m_pool, &EditorPool::attached, this, [this](const QUuid &id, EditorPage *page) {
        NoteWindowController *c = m_hosts->host(id);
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
        if (NoteWindowController *c = m_hosts->host(id))
            c->detachPage();
    });
}

void LiveEditors::startWhenIdle(int idleMs, int fallbackMs)
{
    if (m_started || m_ownPages)
        return;
    m_wanted = true;
    m_idleMs = idleMs;
    // A window that never shows its text must not keep the engine off for
    // good; while windows keep showing theirs, the wait goes on.
    if (!m_fallback) {
        m_fallback = new QTimer(this);
        m_fallback->setSingleShot(true);
        connect(m_fallback, &QTimer::timeout, this, &LiveEditors::start);
    }
    m_fallback->start(fallbackMs);
    maybeStart();
}

void LiveEditors::maybeStart()
{
    // Asked once per note window as it shows its text: only a count is
    // looked at, so many windows cost no more than one each.
    if (!m_wanted || m_started || m_queued || !m_awaitingText.isEmpty() || m_hosts->isOpeningWindows())
        return;
    // Every note shows its text: once what start-up queued has run, the
    // engine may block the event loop for its first view.
    m_queued = true;
    QTimer::singleShot(m_idleMs, this, &LiveEditors::start);
}

void LiveEditors::textShown(const QUuid &noteID)
{
    m_awaitingText.remove(noteID);
    if (m_fallback && m_fallback->isActive())
        m_fallback->start();
    maybeStart();
}

void LiveEditors::start()
{
    if (m_started || m_ownPages || m_lendingStopped)
        return;
    m_started = true;
    if (m_fallback)
        m_fallback->stop();
    trace::line(QStringLiteral("engine %1").arg(trace::steadyMs()));
    m_pool->start();
    if (m_focusedNote && m_hosts->host(*m_focusedNote))
        m_pool->setFocused(m_focusedNote);
    if (m_hoveredNote && m_hosts->host(*m_hoveredNote))
        m_pool->setHovered(m_hoveredNote);
    lookForRest();
}

void LiveEditors::forget(const QUuid &noteID)
{
    // Its page (if it has one) goes back while the window is still whole.
    m_pool->removeNote(noteID);
    if (m_focusedNote == noteID)
        m_focusedNote.reset();
    if (m_hoveredNote == noteID)
        m_hoveredNote.reset();
    m_awaitingText.remove(noteID);
    lookForRest();
}

void LiveEditors::noteFocused(std::optional<QUuid> id)
{
    if (id == m_focusedNote)
        return;
    m_focusedNote = id;
    if (lending())
        m_pool->setFocused(id);
    lookForRest();
}

void LiveEditors::noteHovered(const QUuid &id, bool hovered)
{
    if (hovered)
        m_hoveredNote = id;
    else if (m_hoveredNote == id)
        m_hoveredNote.reset();
    else
        return;
    if (lending())
        m_pool->setHovered(m_hoveredNote);
    lookForRest();
}

void LiveEditors::noteWantsEditor(const QUuid &id)
{
    m_focusedNote = id;
    if (lending())
        m_pool->setFocused(id);
    lookForRest();
}

void LiveEditors::returnLentPages()
{
    // None is lent again: the pages are on their way out.
    m_lendingStopped = true;
    m_restTimer->stop();
    for (const QUuid &id : m_pool->liveNotes())
        m_pool->removeNote(id);
}

void LiveEditors::followFocusWindow()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // The note whose window has the keyboard gets a live editor.
    connect(app, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        std::optional<QUuid> id;
        if (focus) {
            id = m_hosts->noteShownIn(focus);
            // The keyboard went to another of our windows (the panel, a
            // format bar): the last note keeps its editor.
            if (!id)
                return;
        }
        noteFocused(id);
    });
}
