// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/AnimatedValue.h"

#include <QVariantAnimation>

// Moves one number with two animations, of which at most one runs, because start() stops both
// first. Their values pass through setValue(), which signals only real changes. A move that ends,
// or is cut short by jumpTo(), puts the value on m_target before settled() goes out.
AnimatedValue::AnimatedValue(double initial, QObject *parent)
    : QObject(parent)
    , m_value(initial)
    , m_target(initial)
    , m_eased(new QVariantAnimation(this))
    , m_spring(new SpringAnimation(Spring{}, this))
{
    for (QVariantAnimation *a : {m_eased, static_cast<QVariantAnimation *>(m_spring)}) {
        connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setValue(v.toDouble()); });
        connect(a, &QVariantAnimation::finished, this, [this] {
            // The last animated value may differ slightly from the target, so it is set exactly
            // before settled() reports it.
            setValue(m_target);
            emit settled(m_value);
        });
    }
}

bool AnimatedValue::isRunning() const
{
    return m_eased->state() == QAbstractAnimation::Running || m_spring->state() == QAbstractAnimation::Running;
}

void AnimatedValue::animateTo(double target, int durationMs, const QEasingCurve &curve)
{
    m_eased->setDuration(durationMs);
    m_eased->setEasingCurve(curve);
    start(m_eased, target);
}

void AnimatedValue::springTo(double target, Spring spring)
{
    m_spring->setSpring(spring);
    start(m_spring, target);
}

void AnimatedValue::jumpTo(double target)
{
    m_eased->stop();
    m_spring->stop();
    m_target = target;
    setValue(target);
    emit settled(m_value);
}

void AnimatedValue::finish()
{
    // At rest this does nothing, so settled() is not emitted again.
    if (isRunning())
        jumpTo(m_target);
}

void AnimatedValue::start(QVariantAnimation *animation, double target)
{
    m_eased->stop();
    m_spring->stop();
    m_target = target;
    // With nothing to animate, jumpTo() still emits settled(), so a caller waiting for the end of
    // the move hears of it.
    if (m_value == target || animation->duration() <= 0) {
        jumpTo(target);
        return;
    }
    animation->setStartValue(m_value);
    animation->setEndValue(target);
    animation->start();
}

void AnimatedValue::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged(value);
}
