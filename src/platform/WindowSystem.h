// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGui/qwindowdefs.h>

#include <cstdint>
#include <optional>
#include <vector>

// What the app asks of the window system beyond what Qt offers. Each system's
// own answers live in its folder (x11/); a build without one gets the
// fallbacks (fallback/), which report nothing and change nothing.
namespace windowsystem {

// Whether what lies behind a translucent window shows through it: on X11
// only while a compositing manager runs (without one, the X server fills a
// window's transparent pixels with black). True where it cannot be told.
bool translucentWindowsShown();
// Whether the window manager blurs what lies behind a window that asks.
bool blurBehindOffered();
// Asks for the blur behind the native window id in region: rectangles as
// x, y, width, height in device pixels. An empty region withdraws the request.
void setBlurBehind(WId id, const std::vector<std::uint32_t> &region);

// The window system's stacking of top-level windows, bottom to top, as
// native ids (it may list other programs' windows); none where it does not say.
std::optional<QList<quintptr>> stackingOrder();
// Whether a native event says that stacking changed.
bool isRestackEvent(const QByteArray &eventType, void *message);

// The window that has the keyboard, by the window manager's word (its
// native id; 0 when none has, or the one named is gone or not shown); none
// where the system does not say.
std::optional<quintptr> activeWindow();
// Which top-level window of the screen shows at a point (native pixels):
// the window manager's frame around a managed window, 0 over the bare
// desktop; none where it cannot be told.
std::optional<quintptr> frontWindowAt(int x, int y);
// The top-level window of the screen (as frontWindowAt names them) that
// holds the native window id; none where it cannot be told.
std::optional<quintptr> frontWindowOf(quintptr id);
// Whether the window manager keeps the window out of sight: minimised
// (iconic), or hidden while it shows the desktop. False where it cannot be told.
bool isHiddenByWindowManager(WId id);
// Asks the window manager to stop showing the desktop (the windows it hid
// come back), as choosing a window in a task list does.
void stopShowingDesktop();
// Asks the window manager to put the window on the workspace shown now
// (it may have been left on another one).
void moveToCurrentDesktop(WId id);
// Asks the window manager to keep a shown window out of the taskbar and the
// window switcher (skipTaskbar) and on every workspace (allDesktops), or not.
void setTaskbarAndWorkspaces(WId id, bool skipTaskbar, bool allDesktops);

} // namespace windowsystem
