#pragma once

#include <QPainterPath>
#include <QRectF>

class QPainter;

// The frosted dark "glass" of cards, panels and buttons. Painted, not
// composited: it looks right translucent over a compositor and stays a
// pleasing dark card over the black a non-compositing X server shows.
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
    // A capsule (fully rounded ends) filling rect.
    static void paintCapsule(QPainter &p, const QRectF &rect, Style style = Regular);
    // A circle inscribed in rect.
    static void paintCircle(QPainter &p, const QRectF &rect, Style style = Regular);

    static QPainterPath capsulePath(const QRectF &rect);
    static QPainterPath roundedRectPath(const QRectF &rect, qreal radius);
};
