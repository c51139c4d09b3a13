// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class QPainter;
class QSize;
class QWidget;

// The frosted dark "glass" of cards, panels and buttons. Painted, with the
// window manager's blur behind it where one is offered (KWin's blur on X11):
// then the card stays translucent. Without a real blur the card is drawn
// nearly opaque, so text of a window behind can't be read through it.
class Glass
{
public:
    enum Style {
        Regular, // cards, panels, and buttons standing on their own
        Clear,   // controls sitting on a glass card: a light veil that lifts
                 // them off the card instead of darkening it twice
    };

    // Fills shape with the glass: translucent dark fill, a soft highlight over
    // its top part and a faint white hairline along the inside of its edge.
    static void paint(QPainter &p, const QPainterPath &shape, Style style = Regular);
    // The same with uniform veils laid over it, bottom first, in one pass.
    static void paint(QPainter &p, const QPainterPath &shape, Style style, std::initializer_list<QColor> veils);
    // A capsule (fully rounded ends) filling rect.
    static void paintCapsule(QPainter &p, const QRectF &rect, Style style = Regular);
    // A circle inscribed in rect.
    static void paintCircle(QPainter &p, const QRectF &rect, Style style = Regular);

    // Source-over of two colours.
    static QColor over(const QColor &top, const QColor &bottom);
    // The colour that, drawn over veil, gives what layer drawn under it gives.
    static QColor seenThrough(const QColor &layer, const QColor &veil);

    static QPainterPath capsulePath(const QRectF &rect);
    static QPainterPath roundedRectPath(const QRectF &rect, qreal radius);

    // The fill of Regular glass: translucent over a real blur, close to
    // opaque over plain windows.
    static QColor regularFill(bool blurredBehind);

    // Whether the window manager blurs what lies behind our windows when
    // asked. Asked of the window system once; tests may set the answer.
    static bool blurBehindOffered();
    static void setBlurBehindOffered(std::optional<bool> offered);

    // Asks for the blur behind window over shape (window coordinates), for
    // as long as the window lives: again whenever it is shown or resized,
    // with shapeFor(window size). Does nothing where no blur is offered.
    static void keepBlurBehind(QWidget *window, std::function<QPainterPath(const QSize &)> shapeFor);

    // The shape as the blur property wants it: x, y, width, height of each
    // rectangle of its region in device pixels.
    static std::vector<std::uint32_t> blurRegion(const QPainterPath &shape, qreal devicePixelRatio);
};
