// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/HeldPresses.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QWidget>

bool HeldPresses::hold(QObject *filter, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->installEventFilter(filter);
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && mouse->modifiers().testFlag(Qt::ControlModifier)) {
            // Ctrl+press opens a link and leaves the caret alone.
            if (!m_replay.linkClick)
                m_replay.linkClick = mouse->globalPosition();
        } else if (mouse->button() == Qt::LeftButton) {
            // The first press says where the caret goes; a second one (of a
            // double click) says nothing more to a page that is not there yet.
            if (!m_replay.press)
                m_replay.press = mouse->globalPosition();
            m_caretAtEnd = false;
        }
        m_holding = true;
        break;
    }
    case QEvent::MouseButtonRelease:
        if (!m_holding)
            return false;
        if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
            m_holding = false;
        break;
    case QEvent::MouseMove:
        if (!m_holding)
            return false;
        break;
    default:
        return false;
    }
    event->accept();
    return true;
}

HeldPresses::Replay HeldPresses::take()
{
    Replay out = m_replay;
    out.caretAtEnd = m_caretAtEnd;
    m_replay = {};
    m_caretAtEnd = false;
    m_holding = false;
    return out;
}
