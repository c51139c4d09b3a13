// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QUuid>

class HoverFades;

// The scrolling list of note rows. It tracks the pointer for the row and
// trash hover tints and turns clicks into "open this note" or "delete it".
class NoteListView : public QListView
{
    Q_OBJECT
public:
    explicit NoteListView(QWidget *parent = nullptr);

    HoverFades *rowHover() const { return m_rowHover; }
    HoverFades *trashHover() const { return m_trashHover; }
    QUuid hoveredNote() const { return m_hoveredNote; }
    bool isTrashHovered() const { return m_trashHovered; }

signals:
    void noteClicked(const QUuid &noteID);
    void trashClicked(const QUuid &noteID);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    void updateHover(const QPoint &viewportPos);
    void setHover(const QUuid &note, bool onTrash);

    HoverFades *m_rowHover;
    HoverFades *m_trashHover;
    QUuid m_hoveredNote;
    bool m_trashHovered = false;
    QPersistentModelIndex m_pressed;
    bool m_pressedOnTrash = false;
};
