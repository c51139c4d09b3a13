#include "platform/Glass.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>

namespace {

struct GlassLook
{
    QColor fill;
    qreal highlight; // white alpha at the very top
    qreal hairline;  // white alpha of the inner edge
};

GlassLook lookOf(Glass::Style style)
{
    switch (style) {
    case Glass::Clear:
        return {QColor(255, 255, 255, 18), 0.06, 0.10};
    case Glass::Regular:
        break;
    }
    // Dark enough to read well over anything, and to still look like a
    // card of its own over the black a non-compositing desktop leaves. There
    // is no blur behind it, so text underneath must not bleed through.
    return {QColor(30, 30, 34, 228), 0.08, 0.08};
}

QColor white(qreal alpha)
{
    QColor c(Qt::white);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

} // namespace

void Glass::paint(QPainter &p, const QPainterPath &shape, Style style)
{
    if (shape.isEmpty())
        return;
    const GlassLook look = lookOf(style);
    const QRectF bounds = shape.boundingRect();

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.fillPath(shape, look.fill);

    // Light falling on the top: fades out over the upper 40 %.
    QLinearGradient sheen(bounds.topLeft(), QPointF(bounds.left(), bounds.top() + bounds.height() * 0.4));
    sheen.setColorAt(0, white(look.highlight));
    sheen.setColorAt(1, white(0));
    p.fillPath(shape, sheen);

    // The hairline sits wholly inside the shape, so straight edges cut by the
    // widget's border look the same as the rounded corners.
    QPainterPathStroker stroker;
    stroker.setWidth(2);
    stroker.setJoinStyle(Qt::RoundJoin);
    const QPainterPath ring = stroker.createStroke(shape).intersected(shape);
    p.fillPath(ring, white(look.hairline));
    p.restore();
}

void Glass::paintCapsule(QPainter &p, const QRectF &rect, Style style)
{
    paint(p, capsulePath(rect), style);
}

void Glass::paintCircle(QPainter &p, const QRectF &rect, Style style)
{
    const qreal d = std::min(rect.width(), rect.height());
    QPainterPath circle;
    circle.addEllipse(QRectF(rect.center().x() - d / 2, rect.center().y() - d / 2, d, d));
    paint(p, circle, style);
}

QPainterPath Glass::capsulePath(const QRectF &rect)
{
    return roundedRectPath(rect, std::min(rect.width(), rect.height()) / 2);
}

QPainterPath Glass::roundedRectPath(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}
