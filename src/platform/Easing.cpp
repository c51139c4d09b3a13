// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Easing.h"

#include <QPointF>

namespace {

// Builds each easing curve from one cubic segment: Qt starts it at (0, 0), two control points bend
// it, (1, 1) ends it.
QEasingCurve bezier(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

} // namespace

QEasingCurve easeInOutCurve()
{
    return bezier(0.42, 0, 0.58, 1);
}

QEasingCurve easeOutCurve()
{
    return bezier(0, 0, 0.58, 1);
}
