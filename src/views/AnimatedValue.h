// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Easing.h"
#include "platform/Spring.h"

#include <QEasingCurve>
#include <QObject>

class QVariantAnimation;

// One number a view paints with, moved to new targets by an eased or a spring
// animation. A new target interrupts a running move and starts from the value
// reached, so fast toggles never jump. Nothing runs while the value rests.
class AnimatedValue : public QObject
{
    Q_OBJECT
public:
    explicit AnimatedValue(double initial = 0, QObject *parent = nullptr);

    double value() const { return m_value; }
    double target() const { return m_target; }
    bool isRunning() const;

    void animateTo(double target, int durationMs, const QEasingCurve &curve);
    void springTo(double target, Spring spring);
    // Without animation.
    void jumpTo(double target);
    // Ends a running move at its target at once.
    void finish();

signals:
    void valueChanged(double value);
    // A move reached its target (also after finish() and jumpTo()).
    void settled(double value);

private:
    void start(QVariantAnimation *animation, double target);
    void setValue(double value);

    double m_value;
    double m_target;
    QVariantAnimation *m_eased;
    SpringAnimation *m_spring;
};
