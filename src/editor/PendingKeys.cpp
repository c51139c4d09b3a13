// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PendingKeys.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

PendingKeys::PendingKeys(QWidget *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{
    if (view)
        watch(view);
}

PendingKeys::~PendingKeys() = default;

void PendingKeys::watch(QWidget *widget)
{
    // The web view makes the widget that takes its keys (its focus proxy)
    // only when its page starts: watch whatever appears inside it too.
    widget->installEventFilter(this);
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(this);
}

bool PendingKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_holding)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child && child->isWidgetType())
            watch(static_cast<QWidget *>(child));
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        m_events.push_back(std::unique_ptr<QEvent>(event->clone()));
        event->accept();
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QWidget *PendingKeys::keyTarget(QWidget *view)
{
    QWidget *target = view;
    while (target && target->focusProxy())
        target = target->focusProxy();
    return target;
}

void PendingKeys::release()
{
    if (!m_holding)
        return;
    m_holding = false;
    if (m_view) {
        m_view->removeEventFilter(this);
        for (QWidget *child : m_view->findChildren<QWidget *>())
            child->removeEventFilter(this);
    }
    // Taken out first: whatever a delivered key sets off cannot deliver
    // these again.
    std::vector<std::unique_ptr<QEvent>> events;
    events.swap(m_events);
    const QPointer<QWidget> target = keyTarget(m_view);
    for (const std::unique_ptr<QEvent> &event : events) {
        if (!target)
            break;
        QCoreApplication::sendEvent(target, event.get());
    }
}
