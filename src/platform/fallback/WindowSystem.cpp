// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WindowSystem.h"

namespace windowsystem {

// Without the window manager's blur the glass is drawn dense instead.
bool blurBehindOffered()
{
    return false;
}

void setBlurBehind(WId, const std::vector<std::uint32_t> &) {}

// Other systems compose their windows.
bool translucentWindowsShown()
{
    return true;
}

// Without the system's order, our windows stack in the order they were
// shown and activated.
std::optional<QList<quintptr>> stackingOrder()
{
    return std::nullopt;
}

bool isRestackEvent(const QByteArray &, void *)
{
    return false;
}

std::optional<quintptr> activeWindow()
{
    return std::nullopt;
}

std::optional<quintptr> frontWindowAt(int, int)
{
    return std::nullopt;
}

std::optional<quintptr> frontWindowOf(quintptr)
{
    return std::nullopt;
}

// Qt's own minimised state is all there is to go by.
bool isHiddenByWindowManager(WId)
{
    return false;
}

void stopShowingDesktop() {}

void moveToCurrentDesktop(WId) {}

void setTaskbarAndWorkspaces(WId, bool, bool) {}

} // namespace windowsystem
