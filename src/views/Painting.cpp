#include "views/Painting.h"

#include "platform/Icons.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace views {

namespace {

// One horizontal or vertical running-sum pass over premultiplied pixels.
void boxPass(QImage &img, int r, bool horizontal)
{
    const int w = img.width();
    const int h = img.height();
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    std::vector<QRgb> line(static_cast<size_t>(len));
    const int div = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> QRgb & {
            return horizontal ? reinterpret_cast<QRgb *>(img.scanLine(l))[i]
                              : reinterpret_cast<QRgb *>(img.scanLine(i))[l];
        };
        for (int i = 0; i < len; ++i)
            line[static_cast<size_t>(i)] = at(i);
        int sa = 0, sr = 0, sg = 0, sb = 0;
        // Pixels outside the image count as transparent.
        for (int i = -r; i <= r; ++i) {
            if (i < 0 || i >= len)
                continue;
            const QRgb c = line[static_cast<size_t>(i)];
            sa += qAlpha(c), sr += qRed(c), sg += qGreen(c), sb += qBlue(c);
        }
        for (int i = 0; i < len; ++i) {
            at(i) = qRgba(sr / div, sg / div, sb / div, sa / div);
            const int out = i - r;
            const int in = i + r + 1;
            if (out >= 0) {
                const QRgb c = line[static_cast<size_t>(out)];
                sa -= qAlpha(c), sr -= qRed(c), sg -= qGreen(c), sb -= qBlue(c);
            }
            if (in < len) {
                const QRgb c = line[static_cast<size_t>(in)];
                sa += qAlpha(c), sr += qRed(c), sg += qGreen(c), sb += qBlue(c);
            }
        }
    }
}

} // namespace

QImage blurred(const QImage &image, double radiusPx)
{
    QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!(radiusPx > 0.25) || img.isNull())
        return img;
    // Three box passes of width w approximate a Gaussian with sigma = radius / 2.
    const double sigma = radiusPx / 2;
    const int r = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(img, r, true);
        boxPass(img, r, false);
    }
    return img;
}

void paintGlyph(QPainter &p, const QString &name, const QRectF &rect, const QColor &tint, double opacity,
                double scale, double blurPt)
{
    if (opacity <= 0.001 || scale <= 0.001)
        return;
    p.save();
    p.setOpacity(p.opacity() * std::min(1.0, opacity));
    const QPointF c = rect.center();
    p.translate(c);
    p.scale(scale, scale);
    p.translate(-c);
    if (blurPt <= 0.05) {
        Icons::paint(p, name, rect, tint);
    } else {
        // Room for the blur to spread past the glyph's box.
        const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        const double pad = std::ceil(blurPt * 2);
        const QRectF padded = rect.adjusted(-pad, -pad, pad, pad);
        QImage img((padded.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        {
            QPainter ip(&img);
            Icons::paint(ip, name, QRectF(QPointF(pad, pad), rect.size()), tint);
        }
        img = blurred(img, blurPt * dpr);
        img.setDevicePixelRatio(dpr);
        p.drawImage(padded.topLeft(), img);
    }
    p.restore();
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

} // namespace views
