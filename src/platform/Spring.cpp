// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Spring.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double settleEpsilon = 0.001;
// A spring with (almost) no damping never settles; stop waiting after this.
constexpr double maxSettleTime = 30.0;

bool isInstant(const Spring &s)
{
    return !(s.response > 0) || !std::isfinite(s.response);
}

double omega(const Spring &s)
{
    return 2 * std::numbers::pi / s.response;
}

double zeta(const Spring &s)
{
    return std::isfinite(s.dampingFraction) ? std::max(0.0, s.dampingFraction) : 1.0;
}

} // namespace

double Spring::value(double t) const
{
    if (!(t > 0))
        return 0;
    if (isInstant(*this))
        return 1;
    const double w0 = omega(*this);
    const double z = zeta(*this);
    if (z < 1) {
        const double wd = w0 * std::sqrt(1 - z * z);
        const double decay = std::exp(-z * w0 * t);
        return 1 - decay * (std::cos(wd * t) + (z * w0 / wd) * std::sin(wd * t));
    }
    if (z == 1)
        return 1 - std::exp(-w0 * t) * (1 + w0 * t);
    // Overdamped: two real roots r1 > r2, both negative.
    const double root = std::sqrt(z * z - 1);
    const double r1 = -w0 * (z - root);
    const double r2 = -w0 * (z + root);
    return 1 + (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r1 - r2);
}

double Spring::velocity(double t) const
{
    if (!(t > 0) || isInstant(*this))
        return 0;
    const double w0 = omega(*this);
    const double z = zeta(*this);
    if (z < 1) {
        const double wd = w0 * std::sqrt(1 - z * z);
        return (w0 * w0 / wd) * std::exp(-z * w0 * t) * std::sin(wd * t);
    }
    if (z == 1)
        return w0 * w0 * t * std::exp(-w0 * t);
    const double root = std::sqrt(z * z - 1);
    const double r1 = -w0 * (z - root);
    const double r2 = -w0 * (z + root);
    return r1 * r2 * (std::exp(r1 * t) - std::exp(r2 * t)) / (r1 - r2);
}

double Spring::settleTime() const
{
    if (isInstant(*this))
        return 0;
    // Found by stepping through the motion, thousands of steps: the few
    // springs the app uses are each worked out once (every note window makes
    // several animations with them).
    struct Known
    {
        double response, dampingFraction, time;
    };
    thread_local std::vector<Known> known;
    for (const Known &k : known) {
        if (k.response == response && k.dampingFraction == dampingFraction)
            return k.time;
    }
    const double time = computeSettleTime();
    if (known.size() < 64)
        known.push_back({response, dampingFraction, time});
    return time;
}

double Spring::computeSettleTime() const
{
    const double w0 = omega(*this);
    const double z = zeta(*this);
    const double dt = std::min(0.001, response / 200);
    const auto settled = [&](double t) {
        return std::abs(1 - value(t)) < settleEpsilon && std::abs(velocity(t)) / w0 < settleEpsilon;
    };

    if (z < 1) {
        // Both the distance to 1 and the scaled velocity stay under this
        // envelope, so nothing can come back out once it is under epsilon.
        const double envelopeScale = 1 / std::sqrt(1 - z * z);
        double lastUnsettled = 0;
        for (double t = 0; t < maxSettleTime; t += dt) {
            if (!settled(t))
                lastUnsettled = t;
            if (z > 0 && envelopeScale * std::exp(-z * w0 * t) < settleEpsilon)
                break;
        }
        return std::min(maxSettleTime, lastUnsettled + dt);
    }
    // Without overshoot the distance to 1 only shrinks, and the velocity has
    // peaked long before the value gets near 1: the first settled instant is it.
    for (double t = dt; t < maxSettleTime; t += dt) {
        if (settled(t))
            return t;
    }
    return maxSettleTime;
}

SpringAnimation::SpringAnimation(Spring spring, QObject *parent)
    : QVariantAnimation(parent)
{
    setSpring(spring);
}

SpringAnimation::SpringAnimation(double response, double dampingFraction, QObject *parent)
    : SpringAnimation(Spring{response, dampingFraction}, parent)
{
}

void SpringAnimation::setSpring(Spring spring)
{
    m_spring = spring;
    setDuration(static_cast<int>(std::ceil(m_spring.settleTime() * 1000)));
}

QVariant SpringAnimation::interpolated(const QVariant &from, const QVariant &to, qreal progress) const
{
    // The easing curve stays linear, so progress is elapsed time / duration.
    if (progress >= 1)
        return to;
    if (progress <= 0)
        return from;
    double s = m_spring.value(progress * duration() / 1000.0);
    if (from.metaType().id() == QMetaType::QColor)
        s = std::clamp(s, 0.0, 1.0);
    return QVariantAnimation::interpolated(from, to, s);
}
