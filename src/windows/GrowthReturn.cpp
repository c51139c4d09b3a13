// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/GrowthReturn.h"

#include <algorithm>
#include <cmath>

geo::Rect GrowthReturn::settle(const geo::Rect &current, const geo::Rect &fitted, const geo::Rect &visible)
{
    // Moved since our last fitting (by the user, or placed anew): that place
    // is the one to keep.
    if (m_home && (!m_lastTop || std::abs(current.maxY() - *m_lastTop) > 1))
        m_home.reset();

    if (fitted.maxY() > current.maxY() + 0.5) {
        // Pushed up to stay whole: remember where from, once.
        if (!m_home)
            m_home = current.maxY();
        return fitted;
    }
    if (!m_home || fitted.maxY() <= *m_home)
        return fitted;

    // Down towards home, the bottom edge kept inside the visible area; never up.
    double top = std::max(*m_home, visible.minY() + fitted.height);
    top = std::min(top, fitted.maxY());
    geo::Rect r = fitted;
    r.y = top - r.height;
    if (top <= *m_home + 0.5)
        m_home.reset();
    return r;
}
