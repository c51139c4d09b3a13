// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Geometry.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

namespace allnotes {
class SearchIndex;
}

class AllNotesModel;
class DeletedNotesModel;
class QAbstractButton;
class QAbstractItemModel;
class QTimer;
class NoteListView;
class NoteRowDelegate;
class NoteStore;
class NoteWindowRegistry;
class QLabel;
class QLineEdit;

// The content of the all-notes panel: a search band above the scrolling list
// of notes. Typing filters the list; a click on a row brings its note forward;
// a row's trash button (or Delete on the highlighted row) deletes its note,
// which Ctrl+Z or the "Undo" button shown for a few seconds brings back. The
// "Recently Deleted" button switches the list to the deleted notes, searched
// the same way; choosing one restores it, and deleting one for good (its row
// button, or "Empty" for all of them) is asked about first. Tab moves from the
// search field to the list and the buttons; Delete deletes only from the
// list. It reports the height it needs when
// it comes on screen and whenever the number of listed notes changes.
class AllNotesView : public QWidget
{
    Q_OBJECT
public:
    AllNotesView(NoteStore *store, NoteWindowRegistry *registry, allnotes::SearchIndex *searchIndex,
                 const QUuid &sourceNoteID, bool autoFocusSearch, QWidget *parent = nullptr);
    ~AllNotesView() override;

    static constexpr int kUndoShownMs = 5000;

    QLineEdit *searchField() const { return m_search; }
    NoteListView *listView() const { return m_list; }
    AllNotesModel *model() const { return m_model; }
    DeletedNotesModel *deletedModel() const { return m_deletedModel; }
    QAbstractButton *undoButton() const { return m_undoButton; }
    QAbstractButton *recentlyDeletedButton() const { return m_deletedButton; }
    QAbstractButton *emptyButton() const { return m_emptyButton; }
    QAbstractButton *closeButton() const { return m_closeButton; }
    // The question shown before deleting for good, and its two answers.
    QWidget *confirmation() const { return m_confirm; }
    QAbstractButton *confirmButton() const { return m_confirmButton; }
    QAbstractButton *cancelButton() const { return m_cancelButton; }
    // "No matches" and the like, shown when nothing is listed.
    QLabel *messageLabel() const { return m_message; }
    QUuid sourceNoteID() const { return m_sourceNoteID; }

    // The height the view needs for what it lists now.
    int neededHeight() const;
    // The row Return opens: the first by default, moved with Up and Down.
    int highlightedRow() const { return m_highlightedRow; }

    // Row actions, also reached from the keyboard. In the recently deleted
    // list, selecting restores the note and deleting asks whether to remove
    // it for good.
    void selectNote(const QUuid &noteID);
    void deleteNote(const QUuid &noteID);
    // Asks before removing every recently deleted note for good.
    void askToEmptyDeleted();
    // The answer to the question shown: yes removes for good, no keeps.
    void answerConfirmation(bool yes);
    bool isConfirming() const { return !m_pendingForGood.isEmpty(); }

    // Brings back the note this panel deleted last; false when there is none.
    bool undoDelete();
    bool canUndoDelete() const { return m_lastDeleted.has_value(); }
    // Puts a recently deleted note back in the list and opens it.
    void restoreDeleted(const QUuid &noteID);

    bool isShowingDeleted() const { return m_showingDeleted; }
    void setShowingDeleted(bool showing);
    // The model the list shows now.
    QAbstractItemModel *listedModel() const;
    QUuid listedNoteID(int row) const;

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
    void showUndo(bool shown);
    void askToDeleteForGood(const QList<QUuid> &ids, const QString &question);
    void updateMessage();
    void traceListed();
    void updateEmptyButton();

    QPointer<NoteStore> m_store;
    NoteWindowRegistry *m_registry;
    allnotes::SearchIndex *m_searchIndex;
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
    DeletedNotesModel *m_deletedModel;
    bool m_showingDeleted = false;
    QAbstractButton *m_undoButton;
    QAbstractButton *m_deletedButton;
    QAbstractButton *m_emptyButton;
    QAbstractButton *m_closeButton;
    QWidget *m_confirm;
    QLabel *m_confirmText;
    QAbstractButton *m_confirmButton;
    QAbstractButton *m_cancelButton;
    QLabel *m_message;
    // The notes the question on show would remove for good.
    QList<QUuid> m_pendingForGood;
    QString m_lastTrace;
    // The next note whose searchable form is worked out ahead of typing.
    int m_warmNext = 0;
    QTimer *m_undoTimer;
    struct LastDeleted
    {
        QUuid id;
        // Where its window was, when it had one.
        std::optional<geo::Rect> frame;
        // The fresh note that took its window's place, when it was the source note.
        QUuid replacement;
    };
    std::optional<LastDeleted> m_lastDeleted;
};
