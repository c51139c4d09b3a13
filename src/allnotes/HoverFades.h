// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QUuid>

// Hover tints that fade in and out: one value from 0 to 1 per key (a row),
// moving toward its target over a fixed duration on an easing curve. A new
// target starts from wherever the value is, so quick passes never jump.
class HoverFades : public QObject
{
    Q_OBJECT
public:
    HoverFades(int durationMs, QEasingCurve curve, QObject *parent = nullptr);

    void setTarget(const QUuid &key, bool on);
    qreal value(const QUuid &key) const;
    bool isAnimating() const { return m_tick.isActive(); }

signals:
    // A value moved; repaint.
    void changed();

private:
    struct Fade
    {
        qreal from = 0;
        qreal to = 0;
        qint64 startMs = 0;
    };
    qreal valueAt(const Fade &fade, qint64 nowMs) const;
    void advance();

    int m_durationMs;
    QEasingCurve m_curve;
    QHash<QUuid, Fade> m_fades;
    QElapsedTimer m_clock;
    QTimer m_tick;
};
