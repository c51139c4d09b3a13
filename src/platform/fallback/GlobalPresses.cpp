// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GlobalPresses.h"

// Without a window system of ours to ask, presses in other applications go
// unseen; the owner takes losing activation as a press elsewhere.
std::unique_ptr<GlobalPresses> GlobalPresses::start(std::function<void()>)
{
    return nullptr;
}

bool GlobalPresses::builtIn()
{
    return false;
}
