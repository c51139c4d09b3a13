// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>

#include <optional>

class QEvent;
class QObject;

// Presses (and what follows them) on a note's text before its page shows
// it, to be replayed into the page where they would have landed; or the
// wish for the caret at the end of the text.
class HeldPresses
{
public:
    // What to replay once the page shows the text, in global coordinates.
    struct Replay
    {
        std::optional<QPointF> press;     // where the caret goes
        std::optional<QPointF> linkClick; // a Ctrl+press: a link there opens
        bool caretAtEnd = false;
    };

    // Takes a pointer event meant for the text; true when it is held (and
    // accepted). A child widget that appears meanwhile gets `filter` too.
    bool hold(QObject *filter, QEvent *event);
    // A left button went down and is not up yet.
    bool isHolding() const { return m_holding; }
    void wantCaretAtEnd() { m_caretAtEnd = true; }
    // Presses waiting (the caret's wish is none).
    int count() const { return (m_replay.press ? 1 : 0) + (m_replay.linkClick ? 1 : 0); }
    // What was held, taken once: nothing is held after.
    Replay take();
    // The page went away: the presses go with it (the caret's wish stays).
    void dropPresses()
    {
        m_replay = {};
        m_holding = false;
    }

private:
    Replay m_replay;
    bool m_caretAtEnd = false;
    bool m_holding = false;
};
