#include "windows/HoverPoll.h"

#include <QCursor>
#include <QMetaMethod>

HoverPoll &HoverPoll::shared()
{
    static HoverPoll *poll = new HoverPoll; // lives as long as the process
    return *poll;
}

HoverPoll::HoverPoll()
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_position = QCursor::pos();
        emit tick();
    });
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
    if (wanted && !m_timer.isActive())
        m_timer.start();
    else if (!wanted && m_timer.isActive())
        m_timer.stop();
}
