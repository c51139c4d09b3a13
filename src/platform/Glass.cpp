// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Glass.h"

#include "platform/WindowSystem.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPointer>
#include <QRegion>
#include <QTransform>
#include <QWidget>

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
    return {Glass::regularFill(Glass::blurBehindOffered()), 0.08, 0.08};
}

std::optional<bool> &offeredOverride()
{
    static std::optional<bool> value;
    return value;
}

bool queryBlurOffered()
{
    return windowsystem::blurBehindOffered();
}

void setBlurProperty(QWidget *window, const QPainterPath &shape)
{
    if (const WId id = window->internalWinId())
        windowsystem::setBlurBehind(id, Glass::blurRegion(shape, window->devicePixelRatioF()));
}

// Renews a window's blur request whenever its size or native window changes.
class BlurKeeper : public QObject
{
public:
    BlurKeeper(QWidget *window, std::function<QPainterPath(const QSize &)> shapeFor)
        : QObject(window)
        , m_window(window)
        , m_shapeFor(std::move(shapeFor))
    {
        setObjectName(QStringLiteral("veltrop_blurKeeper"));
        window->installEventFilter(this);
        if (window->isVisible())
            apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            switch (event->type()) {
            case QEvent::Show:
            case QEvent::Resize:
            case QEvent::WinIdChange:
                apply();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    void apply()
    {
        if (m_window && m_window->isWindow())
            setBlurProperty(m_window, m_shapeFor(m_window->size()));
    }

    QPointer<QWidget> m_window;
    std::function<QPainterPath(const QSize &)> m_shapeFor;
};

QColor white(qreal alpha)
{
    QColor c(Qt::white);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

} // namespace

void Glass::paint(QPainter &p, const QPainterPath &shape, Style style)
{
    paint(p, shape, style, {});
}

void Glass::paint(QPainter &p, const QPainterPath &shape, Style style, std::initializer_list<QColor> veils)
{
    if (shape.isEmpty())
        return;
    const GlassLook look = lookOf(style);
    const QRectF bounds = shape.boundingRect();

    // Fill, sheen and veils are all "over" layers, and "over" is associative:
    // folded into one gradient they cost one pass over the card instead of
    // one each, with the same result. That pass is most of a note window's
    // drawing when hundreds of notes open at once.
    QColor top = over(white(look.highlight), look.fill);
    QColor below = look.fill;
    // The hairline is drawn after the veils here, before them in the layer
    // order; seenThrough gives the colour that comes out the same.
    QColor hairline = white(look.hairline);
    for (const QColor &veil : veils) {
        top = over(veil, top);
        below = over(veil, below);
        hairline = seenThrough(hairline, veil);
    }

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    // Light falling on the top: fades out over the upper 40 %.
    QLinearGradient sheen(bounds.topLeft(), QPointF(bounds.left(), bounds.top() + bounds.height() * 0.4));
    // Interpolated premultiplied, as the separate layers would blend.
    sheen.setInterpolationMode(QGradient::ComponentInterpolation);
    sheen.setColorAt(0, top);
    sheen.setColorAt(1, below);
    p.fillPath(shape, sheen);

    // The hairline sits wholly inside the shape, so straight edges cut by the
    // widget's border look the same as the rounded corners.
    QPainterPathStroker stroker;
    stroker.setWidth(2);
    stroker.setJoinStyle(Qt::RoundJoin);
    const QPainterPath ring = stroker.createStroke(shape).intersected(shape);
    p.fillPath(ring, hairline);
    p.restore();
}

QColor Glass::over(const QColor &top, const QColor &bottom)
{
    // Premultiplied: out = top + (1 - top alpha) * bottom.
    const float ta = top.alphaF();
    const float ba = bottom.alphaF();
    const float a = ta + (1 - ta) * ba;
    if (a <= 0)
        return QColor(0, 0, 0, 0);
    auto mix = [&](float t, float b) { return (t * ta + (1 - ta) * b * ba) / a; };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()), a);
}

QColor Glass::seenThrough(const QColor &layer, const QColor &veil)
{
    // layer under veil == (result) over veil, for whatever lies beneath:
    // same alpha as layer, premultiplied colour layer_a * veil + (1 - veil_a) * layer.
    const float la = layer.alphaF();
    if (la <= 0)
        return QColor(0, 0, 0, 0);
    const float va = veil.alphaF();
    auto mix = [&](float l, float v) { return (la * v * va + (1 - va) * l * la) / la; };
    return QColor::fromRgbF(mix(layer.redF(), veil.redF()), mix(layer.greenF(), veil.greenF()),
                            mix(layer.blueF(), veil.blueF()), la);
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

QColor Glass::regularFill(bool blurredBehind)
{
    // Over a real blur the card may let the colours behind come through.
    // Without one, even a few per cent let the text of a note behind be read
    // (white on this dark fill stands out at any opacity a card could keep),
    // so the fill is solid; the sheen and the hairline keep it glass.
    return blurredBehind ? QColor(30, 30, 34, 200) : QColor(30, 30, 34, 255);
}

bool Glass::blurBehindOffered()
{
    if (offeredOverride())
        return *offeredOverride();
    static const bool offered = queryBlurOffered();
    return offered;
}

void Glass::setBlurBehindOffered(std::optional<bool> offered)
{
    offeredOverride() = offered;
}

void Glass::keepBlurBehind(QWidget *window, std::function<QPainterPath(const QSize &)> shapeFor)
{
    if (!window || !shapeFor || !blurBehindOffered())
        return;
    // One keeper per window; a second call replaces the shape.
    delete window->findChild<QObject *>(QStringLiteral("veltrop_blurKeeper"), Qt::FindDirectChildrenOnly);
    new BlurKeeper(window, std::move(shapeFor));
}

std::vector<std::uint32_t> Glass::blurRegion(const QPainterPath &shape, qreal devicePixelRatio)
{
    std::vector<std::uint32_t> out;
    if (shape.isEmpty() || !(devicePixelRatio > 0))
        return out;
    const QPainterPath scaled = QTransform::fromScale(devicePixelRatio, devicePixelRatio).map(shape);
    const QRegion region(scaled.toFillPolygon().toPolygon(), Qt::WindingFill);
    for (const QRect &r : region) {
        if (r.left() < 0 || r.top() < 0 || r.isEmpty())
            continue;
        out.insert(out.end(),
                   {std::uint32_t(r.x()), std::uint32_t(r.y()), std::uint32_t(r.width()), std::uint32_t(r.height())});
    }
    return out;
}
