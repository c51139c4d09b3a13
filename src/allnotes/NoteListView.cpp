// SPDX-License-Identifier: GPL-3.0-or-later
#include "allnotes/NoteListView.h"

#include "allnotes/AllNotesModel.h"
#include "allnotes/HoverFades.h"
#include "allnotes/NoteRowDelegate.h"

#include <QMouseEvent>
#include <QScrollBar>

// Turns pointer events into hover fades and clicks, keyed by note id so that a tint stays with its
// note when rows move. Moves and scrolling go through updateHover(), which finds the row and trash
// area under the pointer, and setHover() then starts only the fades that changed. A click is
// remembered at the press and sent at the release, if both fall on the same row and the same part
// of it. The two fade objects are children of the view.
NoteListView::NoteListView(QWidget *parent)
    : QListView(parent)
    , m_rowHover(new HoverFades(150, QEasingCurve::OutCubic, this))
    , m_trashHover(new HoverFades(150, QEasingCurve::InOutQuad, this))
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral(
        "QListView { background: transparent; border: none; }"
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,0.25); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    connect(m_rowHover, &HoverFades::changed, viewport(), qOverload<>(&QWidget::update));
    connect(m_trashHover, &HoverFades::changed, viewport(), qOverload<>(&QWidget::update));
}

void NoteListView::mouseMoveEvent(QMouseEvent *event)
{
    updateHover(event->position().toPoint());
    event->accept();
}

void NoteListView::mousePressEvent(QMouseEvent *event)
{
    // Rows are not selected or dragged; a press only marks what the release may act on.
    event->accept();
    // Cleared before the button test, so pressing another button while the left one is down
    // cancels the pending click.
    m_pressed = QPersistentModelIndex();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return;
    // The persistent index follows its row when others are inserted or removed, and turns invalid
    // if the row itself goes before the release.
    m_pressed = index;
    m_pressedOnTrash = NoteRowDelegate::trashRect(visualRect(index)).contains(pos);
}

void NoteListView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Taken as a copy and cleared at once, so each early return below also ends the press.
    const QPersistentModelIndex pressed = m_pressed;
    m_pressed = QPersistentModelIndex();
    if (event->button() != Qt::LeftButton || !pressed.isValid())
        return;
    const QPoint pos = event->position().toPoint();
    if (indexAt(pos) != QModelIndex(pressed))
        return;
    const bool onTrash = NoteRowDelegate::trashRect(visualRect(pressed)).contains(pos);
    // A press on the trash button released over the title, or the reverse, does nothing.
    if (onTrash != m_pressedOnTrash)
        return;
    const QUuid id = pressed.data(AllNotesModel::IdRole).toUuid();
    if (id.isNull())
        return;
    // Last thing done here: either signal may close the panel or change the rows.
    if (onTrash)
        emit trashClicked(id);
    else
        emit noteClicked(id);
}

void NoteListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first click already acted. Taking the second as a click of its own
    // would delete the row that moved under the trash button as well.
    event->accept();
    // With no press remembered, the release that follows finds an invalid index and sends no
    // click.
    m_pressed = QPersistentModelIndex();
}

void NoteListView::leaveEvent(QEvent *event)
{
    setHover(QUuid(), false);
    QListView::leaveEvent(event);
}

void NoteListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    // The rows moved under a still pointer.
    if (viewport()->underMouse())
        updateHover(viewport()->mapFromGlobal(QCursor::pos()));
}

void NoteListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    QListView::rowsAboutToBeRemoved(parent, start, end);
    if (m_hoveredNote.isNull() || !model())
        return;
    // The rows are still in the model at this point, so their ids can be read. Clearing the hover
    // now keeps hoveredNote() from naming a note that is no longer listed.
    for (int row = start; row <= end; ++row) {
        if (model()->index(row, 0, parent).data(AllNotesModel::IdRole).toUuid() == m_hoveredNote) {
            setHover(QUuid(), false);
            return;
        }
    }
}

void NoteListView::updateHover(const QPoint &viewportPos)
{
    const QModelIndex index = indexAt(viewportPos);
    if (!index.isValid()) {
        setHover(QUuid(), false);
        return;
    }
    const bool onTrash = NoteRowDelegate::trashRect(visualRect(index)).contains(viewportPos);
    setHover(index.data(AllNotesModel::IdRole).toUuid(), onTrash);
}

void NoteListView::setHover(const QUuid &note, bool onTrash)
{
    if (note != m_hoveredNote) {
        if (!m_hoveredNote.isNull()) {
            m_rowHover->setTarget(m_hoveredNote, false);
            m_trashHover->setTarget(m_hoveredNote, false);
        }
        m_hoveredNote = note;
        // The flag now speaks for the new row, whose trash fade has not been started. Moving from
        // one trash button straight to the next thus fades out both tints of the old row, and the
        // test below sees true against false and fades in the new button.
        m_trashHovered = false;
        if (!note.isNull())
            m_rowHover->setTarget(note, true);
    }
    if (!note.isNull() && onTrash != m_trashHovered) {
        m_trashHovered = onTrash;
        m_trashHover->setTarget(note, onTrash);
    }
}
