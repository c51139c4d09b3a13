// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PointerCursor.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace {

// Lives as a child of its widget, so it goes with it; a cursor still pushed
// at that point is popped then.
class PointerCursorFilter : public QObject
{
public:
    // The name is what filterOf() finds the filter by, so it must stay the same in both places.
    explicit PointerCursorFilter(QWidget *w)
        : QObject(w)
    {
        setObjectName(QStringLiteral("veltrop_pointerCursor"));
        w->installEventFilter(this);
    }

    ~PointerCursorFilter() override { pop(); }

    bool isPushed() const { return m_pushed; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent()) {
            switch (event->type()) {
            case QEvent::Enter:
                push();
                break;
            case QEvent::Leave:
            case QEvent::Hide:
            case QEvent::EnabledChange:
                // A disabled widget gets no Leave; the hand must not stick.
                if (event->type() != QEvent::EnabledChange || !static_cast<QWidget *>(watched)->isEnabled())
                    pop();
                break;
            default:
                break;
            }
        }
        // The event is only watched, so the widget still receives it.
        return false;
    }

    void push()
    {
        // Override cursors form one stack for the whole application. This flag keeps the widget to
        // a single entry on it, so that one pop undoes everything it pushed.
        if (m_pushed)
            return;
        QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
        m_pushed = true;
    }

    void pop()
    {
        if (!m_pushed)
            return;
        m_pushed = false;
        // The widget may be destroyed after the application object, when no cursor is left to
        // restore.
        if (qGuiApp)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    bool m_pushed = false;
};

// Searched as a plain QObject by name, since the filter class has no Q_OBJECT macro and so no type
// of its own for findChild to match.
PointerCursorFilter *filterOf(const QWidget *w)
{
    if (!w)
        return nullptr;
    // Only this file makes children of that name.
    return static_cast<PointerCursorFilter *>(
        w->findChild<QObject *>(QStringLiteral("veltrop_pointerCursor"), Qt::FindDirectChildrenOnly));
}

} // namespace

void pointerCursor(QWidget *w)
{
    if (!w || filterOf(w))
        return;
    // Not kept anywhere: w owns it as a child.
    new PointerCursorFilter(w);
}

bool pointerCursorIsPushed(const QWidget *w)
{
    const PointerCursorFilter *f = filterOf(w);
    return f && f->isPushed();
}

void pointerCursorResync(QWidget *w)
{
    PointerCursorFilter *f = filterOf(w);
    if (!f)
        return;
    // Events may have been missed, so the position is asked for afresh. push() and pop() do
    // nothing when already in the wanted state.
    const bool over = w->isVisible() && w->isEnabled() && w->rect().contains(w->mapFromGlobal(QCursor::pos()));
    if (over)
        f->push();
    else
        f->pop();
}

void pointerCursorRelease(QWidget *w)
{
    if (PointerCursorFilter *f = filterOf(w))
        f->pop();
}
