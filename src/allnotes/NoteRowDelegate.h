// SPDX-License-Identifier: GPL-3.0-or-later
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
    // The search whose words are marked in the rows.
    void setSearch(const QString &text) { m_searching = !text.trimmed().isEmpty(); }
    // Rows of recently deleted notes: their button deletes for good and looks it.
    void setForGoodButton(bool forGood) { m_forGood = forGood; }
    QString buttonIcon() const;

    // A row's tint: white fill and edge opacities, for a hover amount 0..1
    // and whether the row is the keyboard's selection.
    struct RowTint
    {
        qreal fill = 0;
        qreal edge = 0;
    };
    static RowTint rowTint(qreal hover, bool selected);

    // Where the trash button sits in a row.
    static QRect trashRect(const QRect &rowRect);

private:
    const HoverFades *m_rowHover;
    const HoverFades *m_trashHover;
    int m_highlightedRow = -1;
    bool m_searching = false;
    bool m_forGood = false;
};
