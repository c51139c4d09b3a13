// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

// Left and right button presses anywhere on the desktop, in other
// applications too, where the window system reports them without a grab.
// Each system's own implementation lives in its folder (x11/); a build
// without one gets none (fallback/).
class GlobalPresses
{
public:
    virtual ~GlobalPresses() = default;

    // Starts reporting presses to onPress, from the event loop; null where
    // the running system offers no such reports.
    static std::unique_ptr<GlobalPresses> start(std::function<void()> onPress);
    // Whether this build can see presses in other applications at all.
    static bool builtIn();
};
