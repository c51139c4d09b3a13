// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>

namespace allnotes {
class SearchIndex;
}

class AllNotesView;
class NoteStore;
class NoteWindowRegistry;
class QWidget;

// Owns the all-notes panel: a frameless floating panel, 280 wide, listing
// and searching every note, closed by any click outside it.
class AllNotesWindowController : public QObject
{
    Q_OBJECT
public:
    // searchIndex keeps the notes' searchable forms from one showing to the next.
    AllNotesWindowController(NoteStore *store, NoteWindowRegistry *registry, allnotes::SearchIndex *searchIndex,
                             QObject *parent = nullptr);
    ~AllNotesWindowController() override;

    QUuid sourceNoteID() const { return m_sourceNoteID; }
    void setSourceNoteID(const QUuid &id) { m_sourceNoteID = id; }

    // The panel (a top-level widget); its frame is moved by the window manager.
    QWidget *window() const;
    bool isVisible() const;

    void showWindow();
    // Closes a visible panel; otherwise shows it with the search field focused.
    void showWithSearchFocused();
    void close();

    // The height the panel content needs for n listed notes.
    static double contentHeight(int listedNotes);

    // The list and search shown now (rebuilt at every showing).
    AllNotesView *content() const;
    // Whether clicks are being watched (only while the panel is shown), and
    // whether that includes clicks in other applications.
    bool isMonitoringClicks() const;
    bool hasGlobalClickMonitor() const;

signals:
    // The panel closed; the manager drops this controller.
    void closed();
    // About to close from the panel itself (Escape, its close button), with
    // the keyboard in it: the note it was opened from may take the keyboard back.
    void dismissed(const QUuid &sourceNoteID);

private:
    void updateContent();
    void finishClosing();
    void applyContentHeight(double height);
    void startMonitoringClickOutside();
    void stopMonitoringClickOutside();

    class Private;
    Private *d;
    QUuid m_sourceNoteID = QUuid::createUuid();
};
