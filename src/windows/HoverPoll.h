#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

// The twenty-a-second hover poll, shared by every note window: the pointer
// is read once per tick (on X11 each read is a round trip to the server) and
// every window compares it with its own frame. The timer runs only while a
// window listens.
class HoverPoll : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 50;
    static HoverPoll &shared();

    // The pointer as read at the current tick (global Qt coordinates).
    QPoint position() const { return m_position; }
    bool isRunning() const { return m_timer.isActive(); }

signals:
    void tick();

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    HoverPoll();
    void update();

    QTimer m_timer;
    QPoint m_position;
};
