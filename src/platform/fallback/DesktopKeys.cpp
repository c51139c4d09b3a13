// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopKeys.h"

// Without a window system of ours to ask, keys reach us only while one of
// our windows has the keyboard.
std::unique_ptr<DesktopKeys> DesktopKeys::start(std::function<void(int)>)
{
    return nullptr;
}
