// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ClickOutsideMonitor.h"

#include "platform/GlobalPresses.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

ClickOutsideMonitor::ClickOutsideMonitor(QWidget *panel, QObject *parent)
    : QObject(parent)
    , m_panel(panel)
{
    QCoreApplication::instance()->installEventFilter(this);
    m_global = GlobalPresses::start([this] { pressed(); });
}

ClickOutsideMonitor::~ClickOutsideMonitor()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool ClickOutsideMonitor::hasGlobalMonitor() const
{
    return m_global != nullptr;
}

bool ClickOutsideMonitor::globalMonitorBuiltIn()
{
    return GlobalPresses::builtIn();
}

bool ClickOutsideMonitor::eventFilter(QObject *, QEvent *event)
{
    // A press may be seen several times on its way from the window to the
    // widget and its parents; reporting it more than once does no harm.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton)
            pressed();
    }
    return false;
}

void ClickOutsideMonitor::pressed()
{
    if (!m_panel || !m_panel->isVisible())
        return;
    // Where the pointer is now, as the press's own position may be relative
    // to another window or screen.
    if (m_panel->frameGeometry().contains(QCursor::pos()))
        return;
    QMetaObject::invokeMethod(this, &ClickOutsideMonitor::clickedOutside, Qt::QueuedConnection);
}
