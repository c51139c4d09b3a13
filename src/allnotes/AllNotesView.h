#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

class AllNotesModel;
class NoteListView;
class NoteRowDelegate;
class NoteStore;
class NoteWindowRegistry;
class QLineEdit;

// The content of the all-notes panel: a search band above the scrolling list
// of notes. Typing filters the list; a click on a row brings its note forward;
// a row's trash button deletes its note. It reports the height it needs when
// it comes on screen and whenever the number of listed notes changes.
class AllNotesView : public QWidget
{
    Q_OBJECT
public:
    AllNotesView(NoteStore *store, NoteWindowRegistry *registry, const QUuid &sourceNoteID,
                 bool autoFocusSearch, QWidget *parent = nullptr);
    ~AllNotesView() override;

    QLineEdit *searchField() const { return m_search; }
    NoteListView *listView() const { return m_list; }
    AllNotesModel *model() const { return m_model; }
    QUuid sourceNoteID() const { return m_sourceNoteID; }

    // The height the view needs for what it lists now.
    int neededHeight() const;
    // The row Return opens: the first by default, moved with Up and Down.
    int highlightedRow() const { return m_highlightedRow; }

    // Row actions, also reached from the keyboard.
    void selectNote(const QUuid &noteID);
    void deleteNote(const QUuid &noteID);

signals:
    void heightChanged(double height);
    // Escape: the panel is to close.
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    void onListedCountChanged(int count);
    void setHighlightedRow(int row, bool shown);
    void layoutList(int count);

    QPointer<NoteStore> m_store;
    NoteWindowRegistry *m_registry;
    QUuid m_sourceNoteID;
    bool m_autoFocusSearch;
    bool m_shownOnce = false;
    int m_highlightedRow = -1;
    bool m_highlightShown = false;
    AllNotesModel *m_model;
    QWidget *m_searchBand;
    QLineEdit *m_search;
    NoteListView *m_list;
    NoteRowDelegate *m_delegate;
};
