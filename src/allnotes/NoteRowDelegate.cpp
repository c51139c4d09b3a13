// SPDX-License-Identifier: GPL-3.0-or-later
#include "allnotes/NoteRowDelegate.h"

#include "allnotes/AllNotesModel.h"
#include "allnotes/HoverFades.h"
#include "allnotes/PanelLayout.h"
#include "platform/Appearance.h"
#include "platform/Icons.h"
#include "views/BidiText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kSideMargin = 8;
constexpr int kSpacing = 8;
constexpr int kIconFrameWidth = 20;
constexpr qreal kIconSize = 14;
constexpr int kTrashSize = 36;
constexpr qreal kRowRadius = 16;

// Draws text in one line from `left`, the given ranges of it in the
// highlight font and colour; elided at the right edge. Returns nothing.
void drawMarked(QPainter *painter, const QRectF &box, const QString &text, const QList<QPoint> &marks,
                const QFont &font, const QColor &color)
{
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width());
    if (marks.isEmpty()) {
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(box, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter, shown);
        return;
    }
    // Pieces before, in and after each mark, drawn one after another; the
    // elided text keeps the same start, so the marks fall where they were.
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    const QFontMetricsF boldMetrics(bold);
    qreal x = box.left();
    qsizetype at = 0;
    const auto piece = [&](qsizetype from, qsizetype to, bool marked) {
        from = std::min(from, shown.size());
        to = std::min(to, shown.size());
        if (to <= from)
            return;
        const QString part = shown.mid(from, to - from);
        const QFontMetricsF &m = marked ? boldMetrics : metrics;
        const qreal width = std::min(m.horizontalAdvance(part), box.right() - x);
        if (width <= 0)
            return;
        const QRectF r(x, box.top(), width, box.height());
        if (marked) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(255, 214, 10, 90));
            painter->drawRoundedRect(r.adjusted(-1, 1, 1, -1), 3, 3);
        }
        painter->setFont(marked ? bold : font);
        painter->setPen(marked ? ui::labelColor() : color);
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, part);
        x += width;
    };
    for (const QPoint &mark : marks) {
        piece(at, mark.x(), false);
        piece(mark.x(), mark.x() + mark.y(), true);
        at = mark.x() + mark.y();
    }
    piece(at, shown.size(), false);
}

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

NoteRowDelegate::NoteRowDelegate(const HoverFades *rowHover, const HoverFades *trashHover, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_rowHover(rowHover)
    , m_trashHover(trashHover)
{
}

NoteRowDelegate::RowTint NoteRowDelegate::rowTint(qreal hover, bool selected)
{
    // The keyboard's row is the selection: a clear fill and a hairline edge.
    // Hover is a faint hint, so a hovered row never passes for a second one.
    if (selected)
        return {0.16, 0.14};
    return {0.045 * std::clamp(hover, qreal(0), qreal(1)), 0};
}

QRect NoteRowDelegate::trashRect(const QRect &rowRect)
{
    return {rowRect.right() + 1 - kSideMargin - kTrashSize, rowRect.top() + (rowRect.height() - kTrashSize) / 2,
            kTrashSize, kTrashSize};
}

QString NoteRowDelegate::buttonIcon() const
{
    return m_forGood ? QStringLiteral("trash.slash") : QStringLiteral("trash");
}

QSize NoteRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {std::max(option.rect.width(), 1), allnotes::kRowHeight};
}

void NoteRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect row = option.rect;
    const QUuid id = index.data(AllNotesModel::IdRole).toUuid();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const bool selected = index.row() == m_highlightedRow;
    const RowTint tint = rowTint(m_rowHover ? m_rowHover->value(id) : 0, selected);
    if (tint.fill > 0) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(ui::primary(tint.fill));
        painter->drawRoundedRect(QRectF(row), kRowRadius, kRowRadius);
    }
    if (tint.edge > 0) {
        painter->setPen(QPen(ui::primary(tint.edge), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5), kRowRadius - 0.5, kRowRadius - 0.5);
    }

    const QRectF iconFrame(row.left() + kSideMargin, row.top(), kIconFrameWidth, row.height());
    const QRectF iconRect(iconFrame.center().x() - kIconSize / 2, iconFrame.center().y() - kIconSize / 2, kIconSize,
                          kIconSize);
    Icons::paint(*painter, QStringLiteral("text.document"), iconRect, ui::secondaryLabelColor());

    const QRect trash = trashRect(row);
    const qreal textLeft = iconFrame.right() + kSpacing;
    const qreal textWidth = std::max<qreal>(0, trash.left() - kSpacing - textLeft);
    const QFont titleFont = ui::systemFont(14, QFont::Medium);
    const QFont countFont = ui::systemFont(12);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF countMetrics(countFont);
    const qreal stackHeight = titleMetrics.height() + 1 + countMetrics.height();
    const qreal top = row.top() + (row.height() - stackHeight) / 2;

    // The date at the right of the title line; the title takes what is left.
    const QString date = index.data(AllNotesModel::DateTextRole).toString();
    const qreal dateWidth = date.isEmpty() ? 0 : countMetrics.horizontalAdvance(date) + kSpacing;
    const QList<QPoint> noMarks;
    // The title reads in its own direction and its controls reach nothing.
    // Marks index the title as stored, so one drawn otherwise (controls
    // dropped, right to left) shows none.
    const QString storedTitle = index.data(AllNotesModel::TitleRole).toString();
    const bidi::ShownTitle shown = bidi::shownTitle(storedTitle);
    const bool asStored = shown.text == storedTitle && shown.direction == Qt::LeftToRight;
    painter->setLayoutDirection(shown.direction);
    drawMarked(painter, QRectF(textLeft, top, std::max<qreal>(0, textWidth - dateWidth), titleMetrics.height()),
               shown.text,
               m_searching && asStored ? index.data(AllNotesModel::TitleMatchesRole).value<QList<QPoint>>() : noMarks,
               titleFont, ui::labelColor());
    painter->setLayoutDirection(Qt::LeftToRight);
    if (!date.isEmpty()) {
        painter->setFont(countFont);
        painter->setPen(ui::secondaryLabelColor());
        painter->drawText(QRectF(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                          date);
    }
    // Under it: where the search words are when the title shows none, else
    // whether the window is open, closed or pinned, and the count.
    const QRectF second(textLeft, top + titleMetrics.height() + 1, textWidth, countMetrics.height());
    const QString snippet = m_searching ? index.data(AllNotesModel::SnippetRole).toString() : QString();
    if (!snippet.isEmpty()) {
        drawMarked(painter, second, snippet, index.data(AllNotesModel::SnippetMatchesRole).value<QList<QPoint>>(),
                   countFont, ui::secondaryLabelColor());
    } else {
        const QString state = index.data(AllNotesModel::WindowShownTextRole).toString();
        const QString count = index.data(AllNotesModel::CharacterCountTextRole).toString();
        drawMarked(painter, second, state.isEmpty() ? count : state + QStringLiteral(" \u00b7 ") + count, noMarks,
                   countFont, ui::secondaryLabelColor());
    }

    const qreal red = m_trashHover ? m_trashHover->value(id) : 0;
    const QColor trashColor = mix(ui::secondaryLabelColor(), QColor(255, 69, 58), red);
    const QPointF c = QRectF(trash).center();
    Icons::paint(*painter, buttonIcon(), QRectF(c.x() - 7, c.y() - 7, 14, 14), trashColor);
    painter->restore();
}
