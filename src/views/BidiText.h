// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A note's title shown on its own line (the card, a row of the notes list):
// its text may come from anywhere, so its explicit direction controls are
// not obeyed. An override there would show "exe.png" for "gnp.exe"; an
// unclosed embedding would spill into what is drawn after it.

#include <QString>
#include <Qt>

namespace bidi {

// The text without its directional embeddings, overrides and isolates
// (U+202A-U+202E, U+2066-U+2069). The implicit marks (LRM, RLM, ALM) stay:
// they only steer neutral characters next to them.
QString withoutControls(QStringView text);

// The direction the text reads in on its own: that of its first strong
// letter, left to right when it has none.
Qt::LayoutDirection directionOf(const QString &text);

// Both together: the title as it is drawn, and the direction to draw it in.
struct ShownTitle
{
    QString text;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};
ShownTitle shownTitle(QStringView title);

} // namespace bidi
