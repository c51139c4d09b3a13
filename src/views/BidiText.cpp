// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/BidiText.h"

namespace bidi {

namespace {

// Cleans a title and finds its direction; shownTitle() strips the controls first, so they have no
// say in the direction.
bool isControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString withoutControls(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // Going by single UTF-16 units is enough: the controls are one unit each, and surrogates fall
    // outside both ranges.
    for (QChar c : text) {
        if (!isControl(c.unicode()))
            out.append(c);
    }
    return out;
}

Qt::LayoutDirection directionOf(const QString &text)
{
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

ShownTitle shownTitle(QStringView title)
{
    ShownTitle shown;
    shown.text = withoutControls(title);
    shown.direction = directionOf(shown.text);
    return shown;
}

} // namespace bidi
