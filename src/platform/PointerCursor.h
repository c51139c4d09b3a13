// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Shows the pointing-hand cursor while the pointer is over w: one override
// cursor pushed per entry, and exactly that one popped when the pointer
// leaves, when w is hidden and when w is destroyed. Calling it twice on the
// same widget installs it once.
void pointerCursor(QWidget *w);

// Sets the pushed state to where the pointer is now: pushed when it is over
// the visible w, popped otherwise. For a widget that opened a popup: the
// popup's grab swallows the Leave (or the Enter) a pointer crossing w while
// it is open would have given.
void pointerCursorResync(QWidget *w);

// Pops w's cursor now (a popup opening over it shows its own cursor); the
// next entry or resync pushes it again.
void pointerCursorRelease(QWidget *w);

// Whether w currently holds a pushed pointing-hand cursor (for tests).
bool pointerCursorIsPushed(const QWidget *w);
