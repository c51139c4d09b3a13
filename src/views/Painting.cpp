// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/Painting.h"

#include "platform/HoverBlur.h"
#include "platform/Icons.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace views {

// Draws soft effects by painting sharp content into an offscreen image at the device's pixel
// ratio, blurring that image and drawing it back in logical coordinates. The shadow keeps its
// blurred image in a cache the caller owns; shape, opacity, blur and offset are read only when it
// is remade, so changing them at the same size needs the cache reset to null. A glyph's blurred
// image is built anew on each blurred call.
void paintShadow(QPainter &p, QImage &cache, const QSize &size, const QPainterPath &shape, double opacity,
                 double blurPt, double offsetY)
{
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    if (cache.isNull() || cache.devicePixelRatio() != dpr || cache.size() != pixels) {
        QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the blur reads the image.
            QPainter sp(&img);
            sp.setRenderHint(QPainter::Antialiasing);
            sp.fillPath(shape.translated(0, offsetY), QColor::fromRgbF(0, 0, 0, float(opacity)));
        }
        cache = HoverBlurEffect::blurred(img, blurPt * dpr);
        cache.setDevicePixelRatio(dpr);
    }
    p.drawImage(QPointF(0, 0), cache);
}

void paintGlyph(QPainter &p, const QString &name, const QRectF &rect, const QColor &tint, double opacity, double scale,
                double blurPt)
{
    if (opacity <= 0.001 || scale <= 0.001)
        return;
    p.save();
    p.setOpacity(p.opacity() * std::min(1.0, opacity));
    const QPointF c = rect.center();
    p.translate(c);
    p.scale(scale, scale);
    // With the centre at 10 and scale 2, x = 12 lands on 14 while 10 stays put.
    p.translate(-c);
    if (blurPt <= 0.05) {
        Icons::paint(p, name, rect, tint);
    } else {
        // Room for the blur to spread past the glyph's box.
        const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        // A blur of 3 points gives 6 points of room on each side.
        const double pad = std::ceil(blurPt * 2);
        const QRectF padded = rect.adjusted(-pad, -pad, pad, pad);
        QImage img((padded.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        {
            QPainter ip(&img);
            Icons::paint(ip, name, QRectF(QPointF(pad, pad), rect.size()), tint);
        }
        img = HoverBlurEffect::blurred(img, blurPt * dpr);
        img.setDevicePixelRatio(dpr);
        p.drawImage(padded.topLeft(), img);
    }
    p.restore();
}

QColor withOpacity(QColor color, double opacity)
{
    // Clamped because an opacity above 1 could push the alpha out of range.
    color.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

} // namespace views
