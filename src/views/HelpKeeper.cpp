// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/HelpKeeper.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace {

bool isHelpWindow(QObject *o)
{
    return o->isWidgetType() && static_cast<QWidget *>(o)->windowType() == Qt::ToolTip && o->inherits("QTipLabel");
}

} // namespace

HelpKeeper::HelpKeeper(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

void HelpKeeper::install()
{
    if (!qApp || qApp->findChild<HelpKeeper *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new HelpKeeper(qApp);
}

void HelpKeeper::askForHelpAt(QWidget *under, QPoint at)
{
    QHelpEvent help(QEvent::ToolTip, under->mapFromGlobal(at), at);
    QCoreApplication::sendEvent(under, &help);
}

bool HelpKeeper::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (isHelpWindow(watched)) {
            m_userActed = false;
            m_helpFor = QApplication::widgetAt(QCursor::pos());
            // A help shown by Qt, not again by us, starts a new count.
            if (!m_showingAgain)
                m_shownAgain = 0;
        }
        break;
    case QEvent::Hide:
        // The help window filters the app's events ahead of us and closes
        // itself at a focus change before we see that change: remember the
        // close for the rest of this turn of the event loop.
        if (isHelpWindow(watched)) {
            m_justClosed = true;
            QTimer::singleShot(0, this, [this] { m_justClosed = false; });
        }
        break;
    case QEvent::MouseMove:
        if (event->spontaneous() && static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton) {
            m_userActed = false;
            m_shownAgain = 0;
            m_movedTo = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            m_sinceMove.start();
        }
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        m_userActed = true;
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        focusMoved();
        break;
    default:
        break;
    }
    return false;
}

void HelpKeeper::focusMoved()
{
    if (m_userActed || m_pending)
        return;
    if (QToolTip::isVisible() || m_justClosed) {
        // Shown: show it again as soon as the change is through.
        m_pending = true;
        m_restoreShown = true;
        QTimer::singleShot(0, this, &HelpKeeper::showAgain);
        return;
    }
    // Coming: Qt stops waiting for the help at a focus change; wait on for it.
    const int wakeDelay = QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay);
    if (m_sinceMove.isValid() && m_sinceMove.elapsed() < wakeDelay) {
        m_pending = true;
        m_restoreShown = false;
        QTimer::singleShot(int(wakeDelay - m_sinceMove.elapsed()), this, &HelpKeeper::showAgain);
    }
}

void HelpKeeper::showAgain()
{
    m_pending = false;
    if (m_userActed || QToolTip::isVisible())
        return;
    const QPoint at = QCursor::pos();
    QWidget *under = QApplication::widgetAt(at);
    if (!under || (m_restoreShown ? under != m_helpFor : at != m_movedTo))
        return;
    // Where Qt would give help at all: the active window, or one that asks
    // for help while inactive.
    const QWidget *window = under->window();
    if (!window->testAttribute(Qt::WA_AlwaysShowToolTips) && !window->isActiveWindow())
        return;
    // Should showing the help itself ever move the focus somewhere, the
    // help would flicker on and off for as long as the pointer rests.
    if (++m_shownAgain > kMostShownAgain)
        return;
    m_showingAgain = true;
    askForHelpAt(under, at);
    m_showingAgain = false;
}

RestingHelp::RestingHelp(QWidget *view)
    : QObject(view)
    , m_view(view)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &RestingHelp::offer);
}

void RestingHelp::start()
{
    m_from = QCursor::pos();
    m_timer->start(m_view->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay));
}

void RestingHelp::stop()
{
    m_timer->stop();
}

void RestingHelp::offer()
{
    if (QToolTip::isVisible())
        return;
    const QPoint at = QCursor::pos();
    if (at != m_from)
        return;
    QWidget *under = QApplication::widgetAt(at);
    if (under && under->window() == m_view->window())
        HelpKeeper::askForHelpAt(under, at);
}
