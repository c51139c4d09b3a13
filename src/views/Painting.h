// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;
class QPainterPath;
class QSize;

namespace views {

// A soft drop shadow of `shape` (black at `opacity`, moved down by offsetY,
// blurred by blurPt points), drawn from `cache`, which is remade only when
// the size or the pixel ratio changes.
void paintShadow(QPainter &p, QImage &cache, const QSize &size, const QPainterPath &shape, double opacity,
                 double blurPt, double offsetY);

// Draws the icon `name` tinted into rect, scaled about the rect's centre,
// at an opacity and through a blur of `blurPt` points. The resting state
// (opacity 1, scale 1, blur 0) draws the icon straight from the icon cache.
void paintGlyph(QPainter &p, const QString &name, const QRectF &rect, const QColor &tint, double opacity = 1,
                double scale = 1, double blurPt = 0);

// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);

} // namespace views
