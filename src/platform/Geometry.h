// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QRectF>

#include <algorithm>

// Screen geometry in the app's own coordinates: points, origin at the
// bottom-left corner of the primary screen, y growing upward. A rect is its
// bottom-left origin and its size. Qt's y-down coordinates appear only in the
// conversions at the bottom of this file.
namespace geo {

struct Point
{
    double x = 0;
    double y = 0;
    friend bool operator==(const Point &, const Point &) = default;
};

struct Size
{
    double width = 0;
    double height = 0;
    friend bool operator==(const Size &, const Size &) = default;
};

struct Rect
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool contains(Point p) const { return p.x >= x && p.x <= maxX() && p.y >= y && p.y <= maxY(); }
    friend bool operator==(const Rect &, const Rect &) = default;
};

// Flip between Qt (origin top-left of the primary screen, y down) and ours.
inline Rect fromQt(const QRectF &r, double primaryScreenHeight)
{
    return {r.x(), primaryScreenHeight - (r.y() + r.height()), r.width(), r.height()};
}
inline QRectF toQt(const Rect &r, double primaryScreenHeight)
{
    return {r.x, primaryScreenHeight - (r.y + r.height), r.width, r.height};
}
inline Point fromQt(const QPointF &p, double primaryScreenHeight)
{
    return {p.x(), primaryScreenHeight - p.y()};
}

} // namespace geo
