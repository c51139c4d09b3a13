// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/HoverPoll.h"

#include "windows/WindowStacking.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QWidget>
#include <QWindow>

// Runs one shared timer whose tick signal tells listeners that a fresh pointer position has been
// read, and varies the timer's pace with what the pointer does. Connecting to tick starts the
// timer, and losing the last receiver stops it. After each tick onTimeout picks the fast or the
// slow interval, while the Qt and native event filters call wake to return from slow to fast. The
// topmost window found is remembered only within a tick.
HoverPoll::HoverPoll(WindowStacking &stacking, QObject *parent)
    : QObject(parent)
    , m_stacking(stacking)
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &HoverPoll::onTimeout);
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

QWidget *HoverPoll::topmostWindowAt(QPoint point)
{
    if (!m_inTick)
        return m_stacking.topmostAt(point);
    // The flag decides, not the pointer: a null m_topmost alone could not tell "not asked yet"
    // from "found none".
    if (m_topmostKnown && point == m_topmostPoint)
        return m_topmost;
    m_topmost = m_stacking.topmostAt(point);
    m_topmostPoint = point;
    m_topmostKnown = true;
    return m_topmost;
}

bool HoverPoll::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_timer.isActive() && WindowStacking::isRestackEvent(eventType, message)) {
        m_topmostKnown = false;
        wake();
    }
    // False lets the event travel on to Qt; this filter only watches.
    return false;
}

void HoverPoll::onTimeout()
{
    const QPoint previous = m_position;
    m_position = QCursor::pos();
    // At 50 ms a tick, the twentieth unmoved tick in a row, about a second, reaches kRestingTicks.
    m_ticksAtRest = m_position == previous ? m_ticksAtRest + 1 : 0;
    // Every listener of one tick gets the same answer, found once.
    m_topmostKnown = false;
    // Also keeps a listener that calls pollNow from starting a tick inside this one.
    m_inTick = true;
    emit tick();
    m_inTick = false;
    m_topmostKnown = false;
    // Two ticks in a row away from every window: the listeners have seen the
    // pointer leave, so nothing can change until it comes back. A pointer
    // that has rested for a while has been seen where it is too.
    const bool over = pointerOverOurWindows();
    // The first tick outside still has m_wasOverOurWindows true and stays at 50 ms; the second
    // finds both false and goes to 1000 ms.
    const bool away = !over && !m_wasOverOurWindows;
    const int interval = (away || m_ticksAtRest >= kRestingTicks) ? kIdleIntervalMs : kIntervalMs;
    m_wasOverOurWindows = over;
    if (m_timer.interval() != interval)
        m_timer.setInterval(interval);
}

void HoverPoll::pollNow()
{
    // Runs the tick directly, so listeners have reacted before this returns.
    if (m_timer.isActive() && !m_inTick)
        onTimeout();
}

bool HoverPoll::pointerOverOurWindows() const
{
    for (const QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->geometry().contains(m_position))
            return true;
    }
    return false;
}

bool HoverPoll::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
        wake();
        break;
    case QEvent::WindowActivate:
        // activation raises a window
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
            m_stacking.noteRaised(static_cast<QWidget *>(watched));
            wake();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // only our native windows: child widgets move and resize all the time
        if (watched->isWindowType())
            wake();
        else if (event->type() == QEvent::Show && watched->isWidgetType()
                 && static_cast<QWidget *>(watched)->isWindow())
            m_stacking.noteRaised(static_cast<QWidget *>(watched));
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void HoverPoll::wake()
{
    m_ticksAtRest = 0;
    if (!m_timer.isActive() || !isIdle())
        return;
    // Counts as a recent visit, so the tick queued below cannot slow the poll again at once.
    m_wasOverOurWindows = true;
    m_timer.start(kIntervalMs);
    // Queued, so the tick comes after the event being filtered, yet without waiting out the
    // interval.
    QMetaObject::invokeMethod(this, &HoverPoll::onTimeout, Qt::QueuedConnection);
}

void HoverPoll::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&HoverPoll::tick))
        update();
}

// The check is put off to the event loop because Qt may hold an internal lock here, under which
// isSignalConnected must not be called.
void HoverPoll::disconnectNotify(const QMetaMethod &signal)
{
    // Called with an invalid method when a receiver is destroyed.
    if (!signal.isValid() || signal == QMetaMethod::fromSignal(&HoverPoll::tick))
        QMetaObject::invokeMethod(
            this, [this] { update(); }, Qt::QueuedConnection);
}

void HoverPoll::update()
{
    // Acts only on a change, so a further listener does not restart a running timer.
    const bool wanted = isSignalConnected(QMetaMethod::fromSignal(&HoverPoll::tick));
    if (wanted && !m_timer.isActive()) {
        m_wasOverOurWindows = true;
        m_timer.start(kIntervalMs);
    } else if (!wanted && m_timer.isActive()) {
        m_timer.stop();
    }
}
