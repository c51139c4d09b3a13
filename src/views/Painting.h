#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace views {

// A soft blur of an ARGB32 premultiplied image (three box passes, close to a
// Gaussian of the given radius in pixels), spreading edges into transparency.
QImage blurred(const QImage &image, double radiusPx);

// Draws the icon `name` tinted into rect, scaled about the rect's centre,
// at an opacity and through a blur of `blurPt` points. The resting state
// (opacity 1, scale 1, blur 0) draws the icon straight from the icon cache.
void paintGlyph(QPainter &p, const QString &name, const QRectF &rect, const QColor &tint, double opacity = 1,
                double scale = 1, double blurPt = 0);

// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);

} // namespace views
