// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PageCursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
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
        setObjectName(QStringLiteral("veltrop_pageCursor"));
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
                if (auto *scene = qobject_cast<QQuickWidget *>(watched)) {
                    Qt::CursorShape page = Qt::ArrowCursor;
                    const bool handled = enterScene(scene, static_cast<QEnterEvent *>(event), &page);
                    takePageCursor(page);
                    return handled;
                }
            }
            break;
        case QEvent::Leave:
            if (auto *scene = qobject_cast<QQuickWidget *>(watched))
                leaveScene(scene);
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
    // The page's item also holds the cursor the page last asked for, which is
    // the one the page believes is showing: it asks again only when that
    // changes. *page gets it, for the views to take on entry.
    // The sanitizer's type check cannot see the page's own item classes (they
    // are private to the web engine's library) and takes them for bad objects.
    NO_VPTR_CHECK static bool enterScene(QQuickWidget *scene, QEnterEvent *enter, Qt::CursorShape *page)
    {
        if (QQuickWindow *window = scene->quickWindow()) {
            bool found = false;
            QList<QQuickItem *> items = window->contentItem()->childItems();
            while (!items.isEmpty()) {
                QQuickItem *item = items.takeLast();
                if (!item->childItems().isEmpty()) {
                    items += item->childItems();
                    continue;
                }
                item->setCursor(item->cursor());
                if (!found && item->isVisible() && item->contains(item->mapFromScene(enter->position()))) {
                    *page = item->cursor().shape();
                    found = true;
                }
            }
        }
        if (enter->scenePosition() == enter->position())
            return false;
        QEnterEvent own(enter->position(), enter->position(), enter->globalPosition());
        QCoreApplication::sendEvent(scene, &own);
        return true;
    }

    // Once the pointer has left, the scene still puts every cursor the page
    // asks for on the window, where it shows over the rest of the note until
    // the pointer crosses into another widget; and the page's answer to the
    // last moves before leaving comes from its process a while later. A move
    // to a point outside the page tells the scene the pointer is gone.
    void leaveScene(QQuickWidget *scene)
    {
        QQuickWindow *window = scene->quickWindow();
        if (!window)
            return;
        const QPointF away(-1, -1);
        QMouseEvent move(QEvent::MouseMove, away, away, scene->mapToGlobal(away), Qt::NoButton, Qt::NoButton,
                         QGuiApplication::keyboardModifiers());
        m_copying = true; // the scene takes its cursor off the window: not the page's
        QCoreApplication::sendEvent(window, &move);
        m_copying = false;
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

    // On entry the views take the cursor the page last asked for (before
    // its first request, its default arrow): one it asked for while the
    // pointer was elsewhere (an answer to the last moves before leaving,
    // which comes from the page's process after a while) is not asked for
    // again, nor is the arrow over a part the page has not yet been asked
    // about.
    void takePageCursor(Qt::CursorShape shape)
    {
        if (m_view)
            setViewCursor(shape);
    }

    // Whether the pointer is over the view is taken from the Enter and Leave
    // the view has been given, not from where the pointer is now: events
    // are handled a while after they happen, and the pointer may be back
    // over the view by the time the window's cursor is reset for its Leave.
    void copyFromWindow()
    {
        if (!m_view || !m_window || !m_view->isVisible() || !m_view->underMouse())
            return; // the widgets' own change on leaving, not the page's
        setViewCursor(m_window->cursor().shape());
    }

    void setViewCursor(Qt::CursorShape shape)
    {
        if (shape == Qt::BitmapCursor)
            return;
        // The page shows the arrow over its blank parts beside and below the
        // text, where a press puts the caret too: the whole view is text.
        if (shape == Qt::ArrowCursor)
            shape = Qt::IBeamCursor;
        // The page may have put its own on the window meanwhile: set again.
        if (m_view->testAttribute(Qt::WA_SetCursor) && m_view->cursor().shape() == shape
            && (!m_window || m_window->cursor().shape() == shape))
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
    // Only this file makes children of that name.
    if (view && !view->findChild<QObject *>(QStringLiteral("veltrop_pageCursor"), Qt::FindDirectChildrenOnly))
        new PageCursorKeeper(view);
}
