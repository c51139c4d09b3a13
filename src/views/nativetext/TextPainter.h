// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Draws laid-out note text in the page's colours.

#include "views/nativetext/TextLayout.h"

class QPainter;

namespace nativetext {

// Draws `text` with its top-left corner at `origin`; task boxes and the
// quote bar take the note's `accent`.
void paintText(QPainter *painter, QPointF origin, const LaidOutText &text, const QColor &accent);

} // namespace nativetext
