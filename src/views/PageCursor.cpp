#include "views/PageCursor.h"

#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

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
            if (watched != m_window)
                attach();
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
