// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/NewNoteTyping.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

bool isKeyEvent(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::InputMethod;
}

bool isMousePress(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
           || type == QEvent::NonClientAreaMouseButtonPress || type == QEvent::TabletPress
           || type == QEvent::TouchBegin;
}

} // namespace

NewNoteTyping::NewNoteTyping(Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
}

NewNoteTyping::~NewNoteTyping() = default;

void NewNoteTyping::begin(QWidget *window, std::function<QWidget *()> keyTarget)
{
    finish();
    if (!window)
        return;
    m_window = window;
    m_keyTarget = std::move(keyTarget);
    m_waiting = true;
    m_deadline = m_hooks.now() + kWaitMs;
    // Keys held when the wait runs out without another event go over then.
    QTimer::singleShot(kWaitMs + 50, this, [this, window = QPointer<QWidget>(window)] {
        if (m_window == window && !isWaiting())
            finish();
    });
}

bool NewNoteTyping::isWaiting() const
{
    return m_waiting && m_window && m_hooks.now() < m_deadline;
}

void NewNoteTyping::finish()
{
    // Stopped before the keys go: each delivered key comes back through this
    // filter and must find nothing to do.
    m_waiting = false;
    const QPointer<QWidget> window = m_window;
    const std::function<QWidget *()> keyTarget = std::move(m_keyTarget);
    m_window = nullptr;
    m_keyTarget = nullptr;
    deliver(window, keyTarget);
}

void NewNoteTyping::deliver(const QPointer<QWidget> &window, const std::function<QWidget *()> &keyTarget)
{
    // Taken out first: whatever a delivered key sets off cannot deliver these again.
    std::vector<std::unique_ptr<QEvent>> events;
    events.swap(m_events);
    if (!window || !keyTarget)
        return; // the new note went: its keys go with it
    for (const std::unique_ptr<QEvent> &event : events) {
        const QPointer<QWidget> target = keyTarget();
        if (!target)
            break;
        QCoreApplication::sendEvent(target, event.get());
    }
}

bool NewNoteTyping::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_window) {
        // The new note went before its keys could: they go with it.
        m_events.clear();
        m_keyTarget = nullptr;
        return QObject::eventFilter(watched, event);
    }
    const QEvent::Type type = event->type();
    if (!m_waiting || !isWaiting()) {
        // The wait is over: what is held goes before anything typed next.
        if (isKeyEvent(type) || isMousePress(type) || m_events.empty())
            finish();
        return QObject::eventFilter(watched, event);
    }
    if (type == QEvent::WindowActivate && watched == m_window) {
        // The new note has the keyboard now; what was held goes first, once
        // the activation (and the focus that comes with it) is through.
        m_waiting = false;
        QTimer::singleShot(0, this, [this] {
            if (!m_waiting)
                finish();
        });
        return QObject::eventFilter(watched, event);
    }
    if (isMousePress(type)) {
        // A click says where the user means to work now.
        finish();
        return QObject::eventFilter(watched, event);
    }
    if (!isKeyEvent(type) || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    QWidget *window = static_cast<QWidget *>(watched)->window();
    if (window == m_window) {
        // Typed into the new note itself: the held keys came first.
        const QPointer<QWidget> target = m_window;
        const std::function<QWidget *()> keyTarget = m_keyTarget;
        deliver(target, keyTarget);
        return QObject::eventFilter(watched, event);
    }
    if (!window || !m_hooks.isNoteWindow || !m_hooks.isNoteWindow(window))
        return QObject::eventFilter(watched, event);
    m_events.push_back(std::unique_ptr<QEvent>(event->clone()));
    event->accept();
    return true;
}
