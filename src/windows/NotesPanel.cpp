// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/NotesPanel.h"

#include "allnotes/AllNotesWindowController.h"
#include "allnotes/NoteWindowRegistry.h"
#include "windows/NotesInSight.h"
#include "windows/Placement.h"
#include "windows/Screens.h"

#include <QWidget>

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

NotesPanel::NotesPanel(NoteStore *store, NoteWindowRegistry *registry, allnotes::SearchIndex *searchIndex,
                       QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_registry(registry)
    , m_searchIndex(searchIndex)
{
}

AllNotesWindowController *NotesPanel::ensure(const QUuid &sourceNoteID)
{
    if (!m_panel) {
        auto *c = new AllNotesWindowController(m_store, m_registry, m_searchIndex, this);
        m_panel = c;
        connect(c, &AllNotesWindowController::closed, this, [this, c] {
            if (m_panel == c)
                m_panel = nullptr;
            c->deleteLater();
        });
        // The window manager may give the keyboard to no window when a panel
        // closes (notes kept out of the taskbar are skipped): the note the
        // panel came from takes it back, as a dialog hands it to its parent,
        // while the panel still has it (closing the panel on the way).
        connect(c, &AllNotesWindowController::dismissed, this, [this](const QUuid &source) {
            if (!source.isNull() && m_registry->windowShown(source) != NoteWindowRegistry::WindowShown::Closed)
                m_registry->selectNote(source, source);
            else
                emit keyboardUnclaimed();
        });
    }
    m_panel->setSourceNoteID(sourceNoteID);
    return m_panel;
}

QWidget *NotesPanel::placed(const QUuid &sourceNoteID, Origin origin)
{
    QWidget *panel = ensure(sourceNoteID)->window();
    if (!panel)
        return nullptr;
    const geo::Rect visible = screens::mainVisibleFrame().value_or(placement::kFallbackVisibleFrame);
    moveToOrigin(panel, origin(m_registry->frameFor(sourceNoteID), sizeOf(panel), visible));
    return panel;
}

void NotesPanel::toggleFrom(const QUuid &sourceNoteID)
{
    if (!placed(sourceNoteID, placement::allNotesOriginForToolbar))
        return;
    // A second request from the toolbar hides the panel.
    if (m_panel->isVisible()) {
        m_panel->close();
        return;
    }
    m_panel->showWindow();
    if (QWidget *shown = m_panel->window())
        insight::bringForward(shown);
}

void NotesPanel::openWithSearch(const QUuid &sourceNoteID)
{
    if (placed(sourceNoteID, placement::allNotesOriginForSearch))
        m_panel->showWithSearchFocused();
}

void NotesPanel::close()
{
    if (m_panel)
        m_panel->close();
}

void NotesPanel::takeDown()
{
    if (!m_panel)
        return;
    AllNotesWindowController *panel = m_panel;
    m_panel = nullptr;
    panel->disconnect(this);
    delete panel;
}
