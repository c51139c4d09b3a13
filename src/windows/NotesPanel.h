// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Geometry.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <optional>

namespace allnotes {
class SearchIndex;
}

class AllNotesWindowController;
class NoteStore;
class NoteWindowRegistry;
class QWidget;

// The all-notes panel as the note windows open it: made when first asked
// for, placed by the note it is opened from, gone once closed.
class NotesPanel : public QObject
{
    Q_OBJECT
public:
    NotesPanel(NoteStore *store, NoteWindowRegistry *registry, allnotes::SearchIndex *searchIndex,
               QObject *parent = nullptr);

    AllNotesWindowController *controller() const { return m_panel; }
    // From a note's toolbar: over that note; a second request hides it.
    void toggleFrom(const QUuid &sourceNoteID);
    // With its search field focused (none: the panel is centred on screen).
    void openWithSearch(const QUuid &sourceNoteID);
    // Closed, if it is open.
    void close();
    // Taken down at once, without its closing steps (at quit).
    void takeDown();

signals:
    // Closed from the panel itself while it had the keyboard, and the note
    // it came from has no window: some note should take the keyboard.
    void keyboardUnclaimed();

private:
    using Origin = geo::Point (*)(std::optional<geo::Rect> source, geo::Size panel, const geo::Rect &visible);

    AllNotesWindowController *ensure(const QUuid &sourceNoteID);
    // The panel made and moved where `origin` puts it; null without a window.
    QWidget *placed(const QUuid &sourceNoteID, Origin origin);

    NoteStore *m_store;
    NoteWindowRegistry *m_registry;
    allnotes::SearchIndex *m_searchIndex;
    QPointer<AllNotesWindowController> m_panel;
};
