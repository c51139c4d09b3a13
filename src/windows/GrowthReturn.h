// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Geometry.h"

#include <optional>

// A note window grows with its text, and near the bottom of the screen its
// growth pushes it up to keep it whole. Once the text shrinks again it goes
// back down towards the top edge the user left it at, as far as it stays
// whole. Plain arithmetic in screen points (origin bottom-left, y up).
class GrowthReturn
{
public:
    // Where a window fitting its text goes: `current` is its frame now,
    // `fitted` the frame the fitting chose (its top edge held, or moved up to
    // keep a grown window whole). A window that the fitting pushed up comes
    // back down towards where it was pushed from; a window moved by anything
    // else since the last fitting (see took) stays where it was put.
    geo::Rect settle(const geo::Rect &current, const geo::Rect &fitted, const geo::Rect &visible);
    // The frame the window took after settle.
    void took(const geo::Rect &frame) { m_lastTop = frame.maxY(); }

    // The top edge the window goes back towards; none when it is there.
    std::optional<double> home() const { return m_home; }

private:
    std::optional<double> m_home;
    std::optional<double> m_lastTop;
};
