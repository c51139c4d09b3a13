// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>

class QApplication;

// The app is dark whatever the desktop says: Fusion style, a dark palette,
// the system sans-serif font and dark tooltips.
void applyDarkAppearance(QApplication &app);

// Colours and fonts of the dark appearance, for widgets that paint themselves.
namespace ui {

// The primary colour (white) at an opacity: "the primary colour at 0.1".
QColor primary(qreal opacity = 1.0);
// Text colours: primary, secondary and tertiary labels.
QColor labelColor();
QColor secondaryLabelColor();
QColor tertiaryLabelColor();
// The system sans-serif at `size` points of the layout (pixels at scale 1).
QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal);

} // namespace ui
