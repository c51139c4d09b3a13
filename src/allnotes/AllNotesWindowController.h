#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>

class NoteStore;
class NoteWindowRegistry;
class QWidget;

// Owns the all-notes panel: a frameless floating panel, 280 wide, listing
// and searching every note, closed by any click outside it.
class AllNotesWindowController : public QObject
{
    Q_OBJECT
public:
    AllNotesWindowController(NoteStore *store, NoteWindowRegistry *registry, QObject *parent = nullptr);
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

signals:
    // The panel closed; the manager drops this controller.
    void closed();

private:
    class Private;
    Private *d;
    QUuid m_sourceNoteID = QUuid::createUuid();
};
