#include "windows/HoverPoll.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QWindow>

HoverPoll &HoverPoll::shared()
{
    static HoverPoll *poll = new HoverPoll; // lives as long as the process
    return *poll;
}

HoverPoll::HoverPoll()
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &HoverPoll::onTimeout);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

void HoverPoll::onTimeout()
{
    m_position = QCursor::pos();
    emit tick();
    // Two ticks in a row away from every window: the listeners have seen the
    // pointer leave, so nothing can change until it comes back.
    const bool over = pointerOverOurWindows();
    const int interval = (over || m_wasOverOurWindows) ? kIntervalMs : kIdleIntervalMs;
    m_wasOverOurWindows = over;
    if (m_timer.interval() != interval)
        m_timer.setInterval(interval);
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
    const auto type = event->type();
    if ((type == QEvent::Enter || type == QEvent::MouseMove) && m_timer.isActive() && isIdle()) {
        m_wasOverOurWindows = true;
        m_timer.start(kIntervalMs);
        QMetaObject::invokeMethod(this, &HoverPoll::onTimeout, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void HoverPoll::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&HoverPoll::tick))
        update();
}

void HoverPoll::disconnectNotify(const QMetaMethod &signal)
{
    // Called with an invalid method when a receiver is destroyed.
    if (!signal.isValid() || signal == QMetaMethod::fromSignal(&HoverPoll::tick))
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

void HoverPoll::update()
{
    const bool wanted = isSignalConnected(QMetaMethod::fromSignal(&HoverPoll::tick));
    if (wanted && !m_timer.isActive()) {
        m_wasOverOurWindows = true;
        m_timer.start(kIntervalMs);
    } else if (!wanted && m_timer.isActive()) {
        m_timer.stop();
    }
}
