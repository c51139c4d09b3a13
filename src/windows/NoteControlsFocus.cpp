// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/NoteControlsFocus.h"

#include <QApplication>
#include <QKeyEvent>

// Runs a mode in which the keyboard walks round a fixed ring of controls. The constructor filters
// the events of each control and listens to the application's focus changes. From then on enter()
// starts the mode on the first control, eventFilter() turns key presses into focus moves through
// moveTo(), and focusChanged() ends the mode once focus lands outside the ring. m_active gates all
// of this: while it is false, key presses pass through and focus changes are ignored.
NoteControlsFocus::NoteControlsFocus(QList<QWidget *> controls, QWidget *ownArrows, std::function<void()> backToText,
                                     QObject *parent)
    : QObject(parent)
    , m_ownArrows(ownArrows)
    , m_backToText(std::move(backToText))
{
    for (QWidget *c : controls) {
        m_controls.append(c);
        c->installEventFilter(this);
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusChanged(now); });
}

void NoteControlsFocus::toggle()
{
    if (m_active)
        leave(true);
    else
        enter();
}

void NoteControlsFocus::enter()
{
    if (m_active || m_controls.isEmpty() || !m_controls.first())
        return;
    m_active = true;
    emit activeChanged(true);
    m_controls.first()->setFocus(Qt::TabFocusReason);
}

void NoteControlsFocus::leave(bool toText)
{
    if (!m_active)
        return;
    // Cleared before m_backToText runs: the focus change which that call causes comes back through
    // focusChanged(), which would otherwise leave a second time and emit the signal again.
    m_active = false;
    emit activeChanged(false);
    if (toText && m_backToText)
        m_backToText();
}

void NoteControlsFocus::focusChanged(QWidget *now)
{
    if (!m_active)
        return;
    for (const QPointer<QWidget> &c : std::as_const(m_controls)) {
        if (c && c == now)
            return;
    }
    // The keyboard went elsewhere (a click in the text, another window).
    leave(false);
}

int NoteControlsFocus::moveTo(int count, int at, int key, Qt::KeyboardModifiers modifiers)
{
    if (count <= 0 || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return -1;
    bool forward;
    switch (key) {
    case Qt::Key_Tab:
        forward = !(modifiers & Qt::ShiftModifier);
        break;
    case Qt::Key_Backtab:
        forward = false;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        forward = true;
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        forward = false;
        break;
    default:
        return -1;
    }
    // Wraps both ways: with 4 controls, forward from 3 gives 0 and back from 0 gives (0 + 3) % 4 =
    // 3.
    return forward ? (at + 1) % count : (at + count - 1) % count;
}

bool NoteControlsFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_active || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape && !(key->modifiers() & ~Qt::KeypadModifier)) {
        leave(true);
        return true;
    }
    // Handed on unfiltered so the control gets them itself; Left, Right and Tab still move away
    // from it.
    if (watched == m_ownArrows && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down))
        return QObject::eventFilter(watched, event);
    int at = -1;
    for (int i = 0; i < m_controls.size(); ++i) {
        if (m_controls.at(i) == watched)
            at = i;
    }
    const int to = moveTo(int(m_controls.size()), at, key->key(), key->modifiers());
    if (to < 0)
        return QObject::eventFilter(watched, event);
    if (QWidget *next = m_controls.at(to))
        next->setFocus(key->key() == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
