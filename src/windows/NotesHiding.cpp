// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/NotesHiding.h"

#include "windows/NoteWindow.h"
#include "windows/NoteWindows.h"
#include "windows/NotesInSight.h"
#include "windows/WindowStacking.h"

#include <QHash>

// Hides the notes in sight on one toggle and gives them back in the same stacking order on the
// next. NotesHider reads the shown and hidden windows, NotesHiding turns those lists into a Step,
// and NotesHider then applies it to the windows. The only state kept between toggles is the
// remembered order, filtered here against what is hidden now, so an id that was closed or shown
// again meanwhile is skipped.
QList<QUuid> NotesHiding::stillHidden(const QSet<QUuid> &hiddenNow) const
{
    QList<QUuid> out;
    for (const QUuid &id : m_hidden) {
        if (hiddenNow.contains(id))
            out.append(id);
    }
    return out;
}

bool NotesHiding::wouldShow(const QList<QUuid> &visibleBackToFront, const QSet<QUuid> &hiddenNow) const
{
    return visibleBackToFront.isEmpty() && !stillHidden(hiddenNow).isEmpty();
}

// With A and B remembered, B shown again and C opened, visible C, B and hidden A give a remembered
// order of A, C, B, while the step hides only C and B. The next toggle with nothing visible
// returns A, C, B, so B ends in front.
NotesHiding::Step NotesHiding::toggle(const QList<QUuid> &visibleBackToFront, const QSet<QUuid> &hiddenNow)
{
    Step step;
    if (visibleBackToFront.isEmpty()) {
        step.backToFront = stillHidden(hiddenNow);
        // Showing uses up the memory; with nothing left to show, the step is empty and the toggle
        // does nothing.
        m_hidden.clear();
        return step;
    }
    // Hidden earlier, then others opened and hidden too: the earlier ones
    // stay behind those in use since.
    QList<QUuid> hidden = stillHidden(hiddenNow);
    for (const QUuid &id : visibleBackToFront)
        hidden.removeAll(id);
    hidden.append(visibleBackToFront);
    m_hidden = hidden;
    step.hide = true;
    step.backToFront = visibleBackToFront;
    return step;
}

QList<QUuid> NotesHider::visibleBackToFront() const
{
    QList<QWidget *> shown;
    QHash<QWidget *, QUuid> ids;
    for (const QUuid &id : m_windows.openNoteIDs()) {
        NoteWindowController *c = m_windows.controller(id);
        QWidget *w = c ? c->window() : nullptr;
        // Qt counts a minimised window as visible, so it is hidden along with the others.
        if (w && w->isVisible()) {
            shown.append(w);
            ids.insert(w, id);
        }
    }
    QList<QUuid> out;
    for (QWidget *w : m_windows.stacking().backToFront(shown))
        out.append(ids.value(w));
    return out;
}

QSet<QUuid> NotesHider::hiddenNow() const
{
    QSet<QUuid> out;
    for (const QUuid &id : m_windows.openNoteIDs()) {
        NoteWindowController *c = m_windows.controller(id);
        if (c && c->window() && !c->window()->isVisible())
            out.insert(id);
    }
    return out;
}

bool NotesHider::wouldShow() const
{
    return m_hiding.wouldShow(visibleBackToFront(), hiddenNow());
}

void NotesHider::toggle()
{
    const NotesHiding::Step step = m_hiding.toggle(visibleBackToFront(), hiddenNow());
    for (const QUuid &id : step.backToFront) {
        NoteWindowController *c = m_windows.controller(id);
        if (!c || !c->window())
            continue;
        if (step.hide) {
            c->window()->hide();
        } else {
            // Shown and raised back to front: the front one last, with the keyboard.
            insight::bringBack(c->window());
            c->window()->raise();
        }
    }
    if (!step.hide && !step.backToFront.isEmpty()) {
        // The loop above only raises; the keyboard is given once, to the last note, after all the
        // others are up.
        if (NoteWindowController *front = m_windows.controller(step.backToFront.constLast()); front && front->window())
            insight::bringForward(front->window());
    }
}
