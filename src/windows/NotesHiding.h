// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSet>
#include <QUuid>

class NoteWindows;

// "Hide Notes" / "Show Notes" as plain bookkeeping: which notes were hidden
// by it, in the stacking order to give them back. Notes shown again by other
// means (a reopen, the panel) drop out of it, so it never shows a note twice
// or one the user closed.
class NotesHiding
{
public:
    struct Step
    {
        bool hide = false;        // hide these, else show them
        QList<QUuid> backToFront; // in this order: the last ends up in front
    };

    // visibleBackToFront: the notes shown now, back to front. hiddenNow: the
    // open notes not shown. With a note in sight, every one shown is hidden
    // (above any hidden before); with none, those it hid come back.
    Step toggle(const QList<QUuid> &visibleBackToFront, const QSet<QUuid> &hiddenNow);
    // Whether toggling now would show notes rather than hide them.
    bool wouldShow(const QList<QUuid> &visibleBackToFront, const QSet<QUuid> &hiddenNow) const;

private:
    QList<QUuid> stillHidden(const QSet<QUuid> &hiddenNow) const;

    QList<QUuid> m_hidden; // back to front
};

// Applies NotesHiding to the open note windows, in their real stacking order.
class NotesHider
{
public:
    explicit NotesHider(NoteWindows &windows)
        : m_windows(windows)
    {
    }
    void toggle();
    // What the tray's item says now: hiding or showing.
    bool wouldShow() const;

private:
    QList<QUuid> visibleBackToFront() const;
    QSet<QUuid> hiddenNow() const;

    NoteWindows &m_windows;
    NotesHiding m_hiding;
};
