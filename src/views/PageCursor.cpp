// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/PageCursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QWidget>
#include <QWindow>

#if defined(__GNUC__) || defined(__clang__)
#define NO_VPTR_CHECK __attribute__((no_sanitize("vptr")))
#else
#define NO_VPTR_CHECK
#endif

namespace {

class PageCursorKeeper : public QObject
{
public:
    explicit PageCursorKeeper(QWidget *view)
        : QObject(view)
        , m_view(view)
    {
        view->installEventFilter(this);
        for (QWidget *child : view->findChildren<QWidget *>())
            child->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            // The page's widget is made anew when its renderer restarts.
            if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
                child->installEventFilter(this);
            break;
        case QEvent::Enter:
            if (watched != m_window) {
                attach();
                if (auto *scene = qobject_cast<QQuickWidget *>(watched))
                    return enterScene(scene, static_cast<QEnterEvent *>(event));
            }
            break;
        case QEvent::CursorChange:
            if (watched == m_window && !m_copying)
                copyFromWindow();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The page draws into an item of a Qt Quick scene inside its widget, and
    // the scene passes the page's cursor on only while that item is the
    // scene's "item under the pointer". The scene picks it when the pointer
    // enters, but reads the Enter's window position as a scene position,
    // and a widget's Enter carries its position in the top-level window: off
    // by the view's place in the note. Wherever that wrong point fell outside
    // the view (over a short note, low in a longer one) the scene picked
    // nothing, and every cursor the page asked for was dropped until the
    // pointer left again. So the Enter goes on with the widget's own position
    // as its scene position. An item that has never had a cursor is never
    // picked either, which dropped the page's first request (the I-beam of
    // the first entry): the page's items are given their own cursor first,
    // which they have anyway once the page has asked for one.
    // The sanitizer's type check cannot see the page's own item classes (they
    // are private to the web engine's library) and takes them for bad objects.
    NO_VPTR_CHECK static bool enterScene(QQuickWidget *scene, QEnterEvent *enter)
    {
        if (QQuickWindow *window = scene->quickWindow()) {
            QList<QQuickItem *> items = window->contentItem()->childItems();
            while (!items.isEmpty()) {
                QQuickItem *item = items.takeLast();
                if (item->childItems().isEmpty())
                    item->setCursor(item->cursor());
                else
                    items += item->childItems();
            }
        }
        if (enter->scenePosition() == enter->position())
            return false;
        QEnterEvent own(enter->position(), enter->position(), enter->globalPosition());
        QCoreApplication::sendEvent(scene, &own);
        return true;
    }

    void attach()
    {
        QWindow *window = m_view && m_view->window() ? m_view->window()->windowHandle() : nullptr;
        if (!window || window == m_window)
            return;
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        m_window->installEventFilter(this);
    }

    void copyFromWindow()
    {
        if (!m_view || !m_window || !m_view->isVisible())
            return;
        if (!m_view->rect().contains(m_view->mapFromGlobal(QCursor::pos())))
            return; // the widgets' own change on leaving, not the page's
        const Qt::CursorShape shape = m_window->cursor().shape();
        if (shape == Qt::BitmapCursor || (m_view->testAttribute(Qt::WA_SetCursor) && m_view->cursor().shape() == shape))
            return;
        m_copying = true;
        m_view->setCursor(shape);
        for (QWidget *child : m_view->findChildren<QWidget *>())
            child->setCursor(shape);
        m_copying = false;
    }

    QPointer<QWidget> m_view;
    QPointer<QWindow> m_window;
    bool m_copying = false;
};

} // namespace

void keepPageCursor(QWidget *view)
{
    if (view)
        new PageCursorKeeper(view);
}
