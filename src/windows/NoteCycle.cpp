// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/NoteCycle.h"

#include "models/NoteStore.h"
#include "windows/NoteWindow.h"
#include "windows/NoteWindowController.h"
#include "windows/NoteWindows.h"
#include "windows/WindowStacking.h"

#include <QApplication>
#include <QWindow>

// Moves the keyboard from note to note in an order that is frozen for a round of steps. stepIn()
// gathers the visible note windows, turns their stacking into a front-to-back list, lets step()
// pick a note and opens that note from the store. step() keeps m_order and m_reached between
// calls, and takes the fresh stacking only when the current note is not the one it reached last.
std::optional<QUuid> NoteCycle::step(const QList<QUuid> &frontToBack, const std::optional<QUuid> &current, bool forward)
{
    if (frontToBack.isEmpty())
        return std::nullopt;
    // With A, B, C front to back, a step from A raises B. The next call gets B, A, C, but still
    // walks A, B, C and reaches C.
    const bool sameRound = current && m_reached == current && m_order.contains(*current);
    if (sameRound) {
        // Notes closed since drop out; notes opened since join at the back.
        m_order.removeIf([&](const QUuid &id) { return !frontToBack.contains(id); });
        for (const QUuid &id : frontToBack) {
            if (!m_order.contains(id))
                m_order.append(id);
        }
    } else {
        m_order = frontToBack;
    }
    const qsizetype n = m_order.size();
    const qsizetype at = current ? m_order.indexOf(*current) : -1;
    qsizetype next;
    // Without a current note in the list, forward starts at the front note and backward at the
    // rearmost.
    if (at < 0)
        next = forward ? 0 : n - 1;
    else
        next = forward ? (at + 1) % n : (at + n - 1) % n;
    m_reached = m_order.at(next);
    return m_reached;
}

void NoteCycle::stepIn(NoteWindows &windows, bool forward)
{
    QList<QWidget *> shown;
    QHash<QWidget *, QUuid> idOf;
    for (const QUuid &id : windows.openNoteIDs()) {
        NoteWindowController *c = windows.controller(id);
        if (c && c->window() && c->window()->isVisible()) {
            shown.append(c->window());
            idOf.insert(c->window(), id);
        }
    }
    QList<QUuid> frontToBack;
    const QList<QWidget *> backToFront = windows.stacking().backToFront(shown);
    for (auto it = backToFront.crbegin(); it != backToFront.crend(); ++it)
        frontToBack.append(idOf.value(*it));
    const std::optional<QUuid> reached = step(frontToBack, noteWithKeyboard(windows), forward);
    if (!reached || !windows.store())
        return;
    if (const std::optional<Note> note = windows.store()->note(*reached))
        windows.open(*note, std::nullopt);
}

std::optional<QUuid> NoteCycle::noteWithKeyboard(const NoteWindows &windows)
{
    QWidget *active = QApplication::activeWindow();
    if (!active)
        return std::nullopt;
    // An owned window, such as a panel, counts as the note that owns it.
    QWidget *owner = WindowStacking::ownerWindow(active);
    return windows.noteShownIn(owner ? owner->windowHandle() : active->windowHandle());
}
