// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

#include <functional>

class QObject;
class QWidget;
class NoteWindow;

// Keeping note windows where the user can see them: back from being
// minimised, hidden or on another workspace, and whole on a screen there is.
namespace insight {

// Minimised, hidden while the desktop is shown, or left on another
// workspace: a note asked for comes back where the user is.
void bringBack(QWidget *window);
// Back, raised and given the keyboard.
void bringForward(QWidget *window);
// Every window minimised or hidden by the window manager (showing the
// desktop) is shown again, on the current workspace.
void bringBackHidden(const QList<NoteWindow *> &windows);
// Whether one of them is shown and not minimised or hidden.
bool anyInSight(const QList<NoteWindow *> &windows);
// Every window not lying whole on one screen goes onto the one holding most
// of it (the nearest when none does).
void rescueOffscreen(const QList<NoteWindow *> &windows);
// `changed` runs once after the screens change (while `context` lives).
void watchScreens(QObject *context, std::function<void()> changed);

} // namespace insight
