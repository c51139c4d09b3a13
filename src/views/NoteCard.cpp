// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/NoteCard.h"

#include "models/NoteMetrics.h"
#include "platform/Appearance.h"
#include "platform/Easing.h"
#include "platform/Glass.h"
#include "views/AnimatedValue.h"
#include "views/BidiText.h"
#include "views/NativeNoteText.h"
#include "views/NoteColorPicker.h"
#include "views/Painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

using notemetrics::kCornerRadius;
using notemetrics::kFooterHeight;
using notemetrics::kHeaderHeight;
using notemetrics::kMinEditorHeight;

namespace {

// Paints a note card's glass, colour wash and title line, and works out where the editor, toolbar,
// colour dot and count sit. The geometry functions are static and depend only on their arguments,
// so painting and widget placement agree as long as both ask here. An instance holds the wash, the
// title text and an animation for each of the two. Each animation step emits repaintNeeded, with
// true when only the title line changed, and the next paint() or paintTitle() reads the current
// values.
constexpr double kWebLeft = notemetrics::kContentInset;
constexpr int kWashMs = 250;
// Header row: 32 high, 8 above, 8 on the trailing side.
constexpr double kHeaderRowTop = 8;
constexpr double kHeaderRowHeight = 32;
constexpr double kHeaderTrailing = 8;
// Footer row: 36 high, 16 on both sides, 8 below.
constexpr double kFooterRowHeight = 36;
constexpr double kFooterSide = 16;
constexpr double kFooterBottom = 8;
// Title line: 56 on both sides, 16 above.
constexpr double kTitleSide = 56;
constexpr double kTitleTop = 16;

} // namespace

NoteCard::NoteCard(QObject *parent)
    : QObject(parent)
    , m_titleFont(ui::systemFont(13, QFont::Medium))
{
    m_titleOpacity = new AnimatedValue(1, this);
    m_washAnimation = new QVariantAnimation(this);
    m_washAnimation->setDuration(kWashMs);
    m_washAnimation->setEasingCurve(easeInOutCurve());
    // Repaints: only the part that changed.
    connect(m_titleOpacity, &AnimatedValue::valueChanged, this, [this] { emit repaintNeeded(true); });
    // The check keeps a late animation value from bringing back a wash that setColor() has already
    // removed.
    connect(m_washAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &color) {
        if (m_wash) {
            m_wash = color.value<QColor>();
            emit repaintNeeded(false);
        }
    });
}

double NoteCard::editorHeightLimit(double cardHeight)
{
    // What the header and footer leave, but at least kMinEditorHeight, so in a very low card the
    // editor may reach into the footer's band.
    return std::max(cardHeight - kHeaderHeight - kFooterHeight, kMinEditorHeight);
}

NoteCard::EdgeFades NoteCard::edgeFades(double cardHeight, double editorHeight, double scrollTop, double scrollBottom)
{
    EdgeFades f;
    f.scrollable = editorHeight > editorHeightLimit(cardHeight);
    f.top = f.scrollable && scrollTop > 4;
    // Near the top the bottom fade stays on even with little left below: scrollTop 0 and
    // scrollBottom 3 give a bottom fade and no top one. Without the second test, a text that
    // overflows by a few pixels would give no hint that it scrolls.
    f.bottom = f.scrollable && (scrollBottom > 4 || scrollTop < 4);
    return f;
}

QRectF NoteCard::editorFrame(QSizeF cardSize, double editorHeight)
{
    // A short text gets a frame of its own height; a long one stops at the limit and scrolls.
    const double height = std::min(editorHeightLimit(cardSize.height()), editorHeight);
    return {kWebLeft, kHeaderHeight, std::max(0.0, cardSize.width() - 2 * kWebLeft), height};
}

bool NoteCard::isBelowText(QSizeF cardSize, double textBottom, QPointF pos)
{
    // The right edge and the footer's first row are excluded. The lower bound comes from the card,
    // not the editor's frame, so the empty space under a short text counts.
    return pos.x() >= kWebLeft && pos.x() < cardSize.width() - kWebLeft && pos.y() >= textBottom
           && pos.y() < cardSize.height() - kFooterHeight;
}

QPointF NoteCard::toolbarTopLeft(QSizeF cardSize, QSizeF toolbarSize)
{
    // The trailing end of the header row, centred on it.
    const double rowCentre = kHeaderRowTop + kHeaderRowHeight / 2;
    // Rounded so that the toolbar starts on whole pixels. The row's centre is 8 + 16 = 24, so a
    // toolbar 27 high gets the top 10.5, rounded to 11.
    return {std::round(cardSize.width() - kHeaderTrailing - toolbarSize.width()),
            std::round(rowCentre - toolbarSize.height() / 2)};
}

QRectF NoteCard::colorDot(QSizeF cardSize, double dotSize)
{
    // In a card 300 high the centre is 300 - 8 - 18 = 274, so a dot of 20 starts at 264.
    const double footerCentre = cardSize.height() - kFooterBottom - kFooterRowHeight / 2;
    return {cardSize.width() - kFooterSide - dotSize, footerCentre - dotSize / 2, dotSize, dotSize};
}

QRectF NoteCard::countLabel(QSizeF cardSize, QRectF dot, double lineHeight)
{
    const double footerCentre = cardSize.height() - kFooterBottom - kFooterRowHeight / 2;
    // Ends 8 before the dot: with the dot's left at 264 the label is 264 - 8 - 16 = 240 wide. A
    // card too narrow for both gives width 0, not a negative one.
    return {kFooterSide, footerCentre - lineHeight / 2, std::max(0.0, dot.left() - 8 - kFooterSide), lineHeight};
}

void NoteCard::paintCard(QPainter &p, QSizeF size, const std::optional<QColor> &wash)
{
    const QRectF r(QPointF(0, 0), size);
    const QPainterPath card = Glass::roundedRectPath(r, kCornerRadius);
    const QColor shade = QColor::fromRgbF(0, 0, 0, 0.08f);
    QColor border = QColor::fromRgbF(0, 0, 0, 0.35f);
    // The wash lies over everything, the border too; laid in the same pass
    // as the glass, the border takes the colour it has under the wash.
    if (wash) {
        const QColor veil = views::withOpacity(*wash, kWashOpacity);
        Glass::paint(p, card, Glass::Regular, {shade, veil});
        border = Glass::seenThrough(border, veil);
    } else {
        Glass::paint(p, card, Glass::Regular, {shade});
    }
    // Stroked along the inside of the edge.
    QPen pen(border, 1);
    pen.setMiterLimit(10);
    // A pen of width 1 is centred on its path, so half a pixel of inset keeps the whole stroke
    // inside the card. The radius shrinks by the same half to keep the corners concentric.
    p.strokePath(Glass::roundedRectPath(r.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5), pen);
}

void NoteCard::setColor(NoteColor color, bool animated)
{
    // Stopped first, or a running fade would overwrite the colour set below.
    m_washAnimation->stop();
    if (color == NoteColor::Default) {
        m_wash.reset();
    } else if (!m_wash || !animated) {
        // With no wash before there is no colour to ease from, so the first wash appears at once
        // even when animated is true.
        m_wash = noteTint(color);
    } else {
        // Starts from the wash as it is now, which may be halfway through an earlier change, so a
        // quick second choice does not jump.
        m_washAnimation->setStartValue(*m_wash);
        m_washAnimation->setEndValue(noteTint(color));
        m_washAnimation->start();
    }
    emit repaintNeeded(false);
}

void NoteCard::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit repaintNeeded(true);
}

void NoteCard::showTitle(bool shown)
{
    m_titleOpacity->jumpTo(shown ? 1 : 0);
}

void NoteCard::springTitle(bool shown, const Spring &spring)
{
    m_titleOpacity->springTo(shown ? 1 : 0, spring);
}

bool NoteCard::isTitleShown() const
{
    // Goes by where the animation is heading: while the title fades out this is already false,
    // though titleOpacity() is still above 0.
    return m_titleOpacity->target() > 0;
}

double NoteCard::titleOpacity() const
{
    return m_titleOpacity->value();
}

QRect NoteCard::titleRect(double cardWidth) const
{
    const QFontMetricsF fm(m_titleFont);
    return QRectF(kTitleSide, kTitleTop, std::max(0.0, cardWidth - 2 * kTitleSide), std::ceil(fm.height())).toRect();
}

void NoteCard::finishAnimations()
{
    m_titleOpacity->finish();
    // Moving to the end delivers the final colour through valueChanged; a plain stop() would leave
    // the wash at a colour in between.
    if (m_washAnimation->state() == QAbstractAnimation::Running)
        m_washAnimation->setCurrentTime(m_washAnimation->duration());
}

void NoteCard::paintTitle(QPainter &p, QSizeF size) const
{
    // A spring can overshoot its target, so the value may lie outside the range an opacity allows.
    const double opacity = std::clamp(m_titleOpacity->value(), 0.0, 1.0);
    if (opacity <= 0)
        return;
    const QFontMetricsF fm(m_titleFont);
    const QRectF line = titleRect(size.width());
    p.save();
    p.setOpacity(opacity);
    p.setFont(m_titleFont);
    p.setPen(ui::secondaryLabelColor());
    const bidi::ShownTitle title = bidi::shownTitle(m_title.section(QLatin1Char('\n'), 0, 0));
    const QString shown = fm.elidedText(title.text, Qt::ElideRight, line.width());
    // Laid out rather than drawn as a string, so that emoji come in colour
    // as they do in the note's text.
    QTextLayout layout(shown, m_titleFont, p.device());
    QTextOption option;
    option.setTextDirection(title.direction);
    layout.setTextOption(option);
    layout.setFormats(NativeNoteText::colourEmojiFormats(shown));
    layout.beginLayout();
    // Only one line is made. It gets twice the room the text was elided to, so a small difference
    // between the two measurements cannot wrap the last word out of sight.
    QTextLine textLine = layout.createLine();
    if (textLine.isValid())
        textLine.setLineWidth(line.width() * 2);
    layout.endLayout();
    if (textLine.isValid()) {
        // Centred by the text's natural width; the doubled line width would put it too far left.
        const QPointF at(line.center().x() - textLine.naturalTextWidth() / 2,
                         line.center().y() - textLine.height() / 2);
        layout.draw(&p, at);
    }
    p.restore();
}
