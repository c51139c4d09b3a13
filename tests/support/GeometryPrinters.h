// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Geometry.h"

#include <QTest>

#include <optional>

// Rectangles and points as table columns, and as a failed comparison prints them.
Q_DECLARE_METATYPE(geo::Rect)
Q_DECLARE_METATYPE(geo::Point)
Q_DECLARE_METATYPE(std::optional<geo::Rect>)

namespace QTest {
template <> inline char *toString(const geo::Rect &r)
{
    return qstrdup(QStringLiteral("Rect(%1, %2, %3 x %4)").arg(r.x).arg(r.y).arg(r.width).arg(r.height).toUtf8());
}
template <> inline char *toString(const geo::Point &p)
{
    return qstrdup(QStringLiteral("Point(%1, %2)").arg(p.x).arg(p.y).toUtf8());
}
template <> inline char *toString(const std::optional<geo::Rect> &r)
{
    return r ? toString(*r) : qstrdup("none");
}
} // namespace QTest
