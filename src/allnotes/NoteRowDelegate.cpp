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

    // the title reads in its own direction, and its controls reach nothing
    const bidi::ShownTitle shown = bidi::shownTitle(index.data(AllNotesModel::TitleRole).toString());
    const QString title = titleMetrics.elidedText(shown.text, Qt::ElideRight, textWidth);
    painter->setFont(titleFont);
    painter->setPen(ui::labelColor());
    painter->setLayoutDirection(shown.direction);
    painter->drawText(QRectF(textLeft, top, textWidth, titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter, title);
    painter->setLayoutDirection(Qt::LeftToRight);
    painter->setFont(countFont);
    painter->setPen(ui::secondaryLabelColor());
    painter->drawText(QRectF(textLeft, top + titleMetrics.height() + 1, textWidth, countMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(AllNotesModel::CharacterCountTextRole).toString());

    const qreal red = m_trashHover ? m_trashHover->value(id) : 0;
    const QColor trashColor = mix(ui::secondaryLabelColor(), QColor(255, 69, 58), red);
    const QPointF c = QRectF(trash).center();
    Icons::paint(*painter, QStringLiteral("trash"), QRectF(c.x() - 7, c.y() - 7, 14, 14), trashColor);
    painter->restore();
}
