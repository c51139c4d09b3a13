// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QUuid>

#include <optional>

class NoteWindows;

// Ctrl+Tab and Ctrl+Shift+Tab: the keyboard goes to the next or previous
// note window, front to back. Each step raises the note it reaches, which
// changes the stacking; so the order is taken when a round of steps starts
// and kept while the keyboard stays on the note the last step reached, and
// pressing again walks on through every note rather than back and forth
// between the front two.
class NoteCycle
{
public:
    // The note a step reaches from `current` (none: no note has the
    // keyboard), given the open notes front to back. None when none is open.
    std::optional<QUuid> step(const QList<QUuid> &frontToBack, const std::optional<QUuid> &current, bool forward);

    // Takes the step among the open note windows and gives the note reached
    // the keyboard, in front.
    void stepIn(NoteWindows &windows, bool forward);
    // The note whose window (or its format panel or colour grid) has the
    // keyboard, if any.
    static std::optional<QUuid> noteWithKeyboard(const NoteWindows &windows);

private:
    QList<QUuid> m_order;
    std::optional<QUuid> m_reached;
};
