#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

// The twenty-a-second hover poll, shared by every note window: the pointer
// is read once per tick (on X11 each read is a round trip to the server) and
// every window compares it with its own frame. The timer runs only while a
// window listens. While the pointer stays away from all of our windows the
// poll slows to once a second, and the pointer entering any of our windows
// brings it back at once; the slow tick is the safety net should an enter
// event ever go missing.
class HoverPoll : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 50;
    static constexpr int kIdleIntervalMs = 1000;
    static HoverPoll &shared();

    // The pointer as read at the current tick (global Qt coordinates).
    QPoint position() const { return m_position; }
    bool isRunning() const { return m_timer.isActive(); }
    bool isIdle() const { return m_timer.interval() == kIdleIntervalMs; }

signals:
    void tick();

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HoverPoll();
    void update();
    void onTimeout();
    bool pointerOverOurWindows() const;

    QTimer m_timer;
    QPoint m_position;
    bool m_wasOverOurWindows = true;
};
