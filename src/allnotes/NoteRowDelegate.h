#pragma once

#include <QStyledItemDelegate>

class HoverFades;

// Paints one row of the notes list: document icon, title, character count,
// trash button, and the hover and keyboard tints. Rows hold no widgets.
class NoteRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // rowHover and trashHover belong to the list view, which tracks the pointer.
    NoteRowDelegate(const HoverFades *rowHover, const HoverFades *trashHover, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The row highlighted from the keyboard, -1 for none.
    void setHighlightedRow(int row) { m_highlightedRow = row; }

    // Where the trash button sits in a row.
    static QRect trashRect(const QRect &rowRect);

private:
    const HoverFades *m_rowHover;
    const HoverFades *m_trashHover;
    int m_highlightedRow = -1;
};
