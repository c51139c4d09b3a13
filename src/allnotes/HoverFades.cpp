// SPDX-License-Identifier: GPL-3.0-or-later
#include "allnotes/HoverFades.h"

#include <algorithm>
#include <utility>

// Stores each fade as a start value, an end value and a start time, and works out the current
// value on demand from one shared clock. The timer only announces repaints and drops finished
// fade-outs. The duration is at least 1 ms because valueAt() divides by it.
HoverFades::HoverFades(int durationMs, QEasingCurve curve, QObject *parent)
    : QObject(parent)
    , m_durationMs(std::max(1, durationMs))
    , m_curve(std::move(curve))
{
    m_clock.start();
    m_tick.setInterval(16);
    connect(&m_tick, &QTimer::timeout, this, &HoverFades::advance);
}

void HoverFades::setTarget(const QUuid &key, bool on)
{
    const qreal target = on ? 1 : 0;
    const qint64 now = m_clock.elapsed();
    const auto it = m_fades.find(key);
    if (it == m_fades.end()) {
        if (!on)
            return;
        m_fades.insert(key, {0, target, now});
    } else {
        if (it->to == target)
            return;
        *it = {valueAt(*it, now), target, now};
    }
    if (!m_tick.isActive())
        m_tick.start();
    emit changed();
}

qreal HoverFades::value(const QUuid &key) const
{
    const auto it = m_fades.constFind(key);
    return it == m_fades.cend() ? 0 : valueAt(*it, m_clock.elapsed());
}

qreal HoverFades::valueAt(const Fade &fade, qint64 nowMs) const
{
    const qreal progress = std::clamp(qreal(nowMs - fade.startMs) / m_durationMs, qreal(0), qreal(1));
    return fade.from + (fade.to - fade.from) * m_curve.valueForProgress(progress);
}

void HoverFades::advance()
{
    const qint64 now = m_clock.elapsed();
    bool moving = false;
    for (auto it = m_fades.begin(); it != m_fades.end();) {
        const bool done = now - it->startMs >= m_durationMs;
        // A missing key reads as 0, so this entry can go. One that ended at 1 must stay to keep
        // its value.
        if (done && it->to == 0) {
            it = m_fades.erase(it);
            continue;
        }
        moving = moving || !done;
        ++it;
    }
    if (!moving)
        m_tick.stop();
    // Also sent after the last step, so the end value gets painted.
    emit changed();
}
