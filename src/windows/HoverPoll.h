// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

class QWidget;
class WindowStacking;

// The twenty-a-second hover poll, shared by every note window: the pointer
// is read once per tick (on X11 each read is a round trip to the server) and
// every window compares it with its own frame. The timer runs only while a
// window listens. While the pointer stays away from all of our windows, or
// rests still for a second, the poll slows to once a second: nothing can
// change then that X does not announce. The pointer moving, entering or
// leaving one of our windows, or one of them moving, resizing, showing or
// hiding, brings it back at once, and so does any of our windows being
// activated or the window system restacking windows; the slow tick is the
// safety net should such an event ever go missing.
//
// A note counts as under the pointer only where it is the topmost of our
// windows (WindowStacking), so of overlapping notes only the one the user
// sees is hovered.
class HoverPoll : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 50;
    static constexpr int kIdleIntervalMs = 1000;
    // Ticks at one place before a resting pointer lets the poll slow down.
    static constexpr int kRestingTicks = 20;

    // One for the app: it watches every window of the application.
    explicit HoverPoll(WindowStacking &stacking, QObject *parent = nullptr);

    // The pointer as read at the current tick (global Qt coordinates).
    QPoint position() const { return m_position; }
    bool isRunning() const { return m_timer.isActive(); }
    bool isIdle() const { return m_timer.interval() == kIdleIntervalMs; }

    // The topmost of our windows at point (WindowStacking); asked again with
    // the same point during one tick, the answer found first in that tick.
    QWidget *topmostWindowAt(QPoint point);

    // A tick now, out of turn: a note shortcut pressed right after the
    // pointer arrived acts on the note it arrived at, not the one before.
    void pollNow();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void tick();

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();
    void onTimeout();
    void wake();
    bool pointerOverOurWindows() const;

    WindowStacking &m_stacking;
    QTimer m_timer;
    QPoint m_position;
    bool m_wasOverOurWindows = true;
    int m_ticksAtRest = 0;
    // The answer of topmostWindowAt for this tick.
    bool m_inTick = false;
    bool m_topmostKnown = false;
    QPoint m_topmostPoint;
    QPointer<QWidget> m_topmost;
};
