#pragma once

class QWidget;

// Shows the pointing-hand cursor while the pointer is over w: one override
// cursor pushed per entry, and exactly that one popped when the pointer
// leaves, when w is hidden and when w is destroyed. Calling it twice on the
// same widget installs it once.
void pointerCursor(QWidget *w);

// Whether w currently holds a pushed pointing-hand cursor (for tests).
bool pointerCursorIsPushed(const QWidget *w);
