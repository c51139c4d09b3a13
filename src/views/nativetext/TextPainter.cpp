// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/nativetext/TextPainter.h"

#include "views/nativetext/PageStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLine>

#include <algorithm>

namespace nativetext {

// Paints a laid-out text in two passes. The decorations go first, in list order, and the texts
// follow with their inline code backgrounds, so glyphs end up on top of what lies behind them.
// Rectangles, baselines and text origins are all relative to the text's own corner, which the
// translation moves to the given origin. The painter's state is saved at the start and restored at
// the end, so the pens, brushes and fonts set on the way don't leak to the caller.
void paintText(QPainter *painter, QPointF origin, const LaidOutText &text, const QColor &accent)
{
    painter->save();
    painter->translate(origin);
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QFont baseFont = textFont(kPage.fontPx);
    for (const Decoration &d : text.decorations) {
        switch (d.kind) {
        case Decoration::CodeBackground: {
            QPainterPath path;
            path.addRoundedRect(d.rect, kPage.codeRadius, kPage.codeRadius);
            painter->fillPath(path, kCodeBackground);
            break;
        }
        case Decoration::QuoteBar:
            painter->fillRect(d.rect, accent);
            break;
        case Decoration::RuleLine:
            painter->fillRect(d.rect, kRule);
            break;
        case Decoration::Marker: {
            painter->setFont(baseFont);
            painter->setPen(kMuted);
            // drawText takes the left end of the baseline, so the marker's width is subtracted
            // from the right edge. The space that ends each marker counts in that width and
            // becomes the gap before the item's text.
            const QFontMetricsF fm(baseFont, painter->device());
            const double w = fm.horizontalAdvance(d.marker);
            painter->drawText(QPointF(d.rect.right() - w, d.baseline), d.marker);
            break;
        }
        case Decoration::TaskBox: {
            // A 1 px outline is centred on its path: moved in by half a pixel, a 13 px box gets a
            // 12 px path and its stroke ends exactly at the box's edge.
            const QRectF r = d.rect.adjusted(0.5, 0.5, -0.5, -0.5);
            if (d.checked) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(accent);
                painter->drawRoundedRect(r, 2.5, 2.5);
                // A light accent gets a dark tick, as white would hardly show on it.
                QPen tick(accent.lightnessF() > 0.6 ? QColor(30, 30, 30) : Qt::white, 1.6);
                tick.setCapStyle(Qt::RoundCap);
                tick.setJoinStyle(Qt::RoundJoin);
                painter->setPen(tick);
                painter->setBrush(Qt::NoBrush);
                // For a box at 0,0 the tick runs from (3.1, 6.7) down to (5.7, 9.7) and up to
                // (10.1, 3.5).
                const QPointF pts[] = {{r.left() + 2.6, r.center().y() + 0.2},
                                       {r.left() + 5.2, r.bottom() - 2.8},
                                       {r.right() - 2.4, r.top() + 3.0}};
                painter->drawPolyline(pts, 3);
            } else {
                // the engine's dark-scheme box: a dark square with a grey edge
                painter->setPen(QPen(QColor(133, 133, 133), 1));
                painter->setBrush(QColor(59, 59, 59));
                painter->drawRoundedRect(r, 2.5, 2.5);
            }
            break;
        }
        }
    }
    for (const Placed &p : text.placed) {
        const QTextLayout &tl = *p.layout;
        for (const auto &[start, end] : p.codeSpans) {
            for (int i = 0; i < tl.lineCount(); ++i) {
                const QTextLine line = tl.lineAt(i);
                const int a = std::max(start, line.textStart());
                const int b = std::min(end, line.textStart() + line.textLength());
                if (a >= b)
                    continue;
                // The page pads inline code on both sides. Laying that room
                // out too made lines wrap where the page does not (seen with
                // a space after the code at the edge), so only the
                // background takes it, over the neighbouring spaces.
                const double pad = kPage.inlineCodePadH * kPage.fontPx * kPage.inlineCodeScale;
                // Only the span's real ends are padded, by 0.3 * 14 * 0.9 = 3.78 px, not the
                // places where it wraps. The clamps keep the padding within the line's width.
                const double x1 = std::max(0.0, line.cursorToX(a) - (a == start ? pad : 0));
                const double x2 = std::min(line.width(), line.cursorToX(b) + (b == end ? pad : 0));
                // the code font's box and its vertical padding, on the line's baseline
                const double baseline = p.origin.y() + line.y() + line.ascent();
                const double top =
                    baseline - p.codeAscent - kPage.inlineCodePadV * kPage.fontPx * kPage.inlineCodeScale;
                const double height =
                    p.codeAscent + p.codeDescent + 2 * kPage.inlineCodePadV * kPage.fontPx * kPage.inlineCodeScale;
                QPainterPath path;
                path.addRoundedRect(QRectF(p.origin.x() + x1, top, x2 - x1, height), kPage.inlineCodeRadius,
                                    kPage.inlineCodeRadius);
                painter->fillPath(path, kCodeBackground);
            }
        }
        // This pen colours the text whose format sets no foreground; links carry their own.
        painter->setPen(p.color);
        tl.draw(painter, p.origin);
    }
    painter->restore();
}

} // namespace nativetext
