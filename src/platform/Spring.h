// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QVariantAnimation>

// A damped spring that starts at rest at 0 and is pulled towards 1.
// response is the period of the undamped oscillation in seconds
// (angular frequency 2π / response); dampingFraction is the damping ratio:
// below 1 it overshoots a little, 1 is critically damped, above 1 creeps in.
struct Spring
{
    double response = 0.55;
    double dampingFraction = 0.825;

    // Position at time t (seconds); 0 for t <= 0.
    double value(double tSeconds) const;
    // Velocity at time t, in units per second.
    double velocity(double tSeconds) const;
    // The time after which the spring stays within 0.001 of 1 and its
    // velocity, measured in units per radian of the natural frequency, stays
    // below 0.001. Finite for any input (capped for springs without damping);
    // 0 for a spring with no response time (it jumps).
    double settleTime() const;

private:
    double computeSettleTime() const;
};

// A QVariantAnimation whose duration is the spring's settle time and whose
// progress follows the spring, overshoot included. It ends exactly on the
// end value. Works for every type QVariantAnimation interpolates; colours
// are clamped to their range (they cannot overshoot).
class SpringAnimation : public QVariantAnimation
{
    Q_OBJECT
public:
    explicit SpringAnimation(Spring spring = {}, QObject *parent = nullptr);
    SpringAnimation(double response, double dampingFraction, QObject *parent = nullptr);

    Spring spring() const { return m_spring; }
    // Also resets the duration to the new spring's settle time.
    void setSpring(Spring spring);

protected:
    QVariant interpolated(const QVariant &from, const QVariant &to, qreal progress) const override;

private:
    Spring m_spring;
};
