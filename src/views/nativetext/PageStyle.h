// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The editor page's look as the Qt drawing copies it: metrics, colours and
// the fonts it asks for.

#include <QColor>
#include <QFont>

class QPaintDevice;

namespace nativetext {

// The page's stylesheet, in CSS pixels.
constexpr double kFontPx = 14;
constexpr double kLineHeight = 1.45;
constexpr double kPageRightPadding = 8;
constexpr double kPageBottomPadding = 2;
constexpr double kParagraphGap = 0.7 * kFontPx;
constexpr double kCodeMargin = 0.35 * kFontPx;
constexpr double kCodePadV = 0.5 * kFontPx;
constexpr double kCodePadH = 0.7 * kFontPx;
constexpr double kQuoteMargin = 0.35 * kFontPx;
constexpr double kQuoteBar = 3;
constexpr double kQuotePad = 0.8 * kFontPx;
constexpr double kRuleMargin = 0.6 * kFontPx;
constexpr double kListPad = 1.4 * kFontPx;
constexpr double kTaskListPad = 0.2 * kFontPx;
constexpr double kTaskBox = 13;
constexpr double kTaskGap = 0.45 * kFontPx;
constexpr double kTaskLabelPadTop = 0.12 * kFontPx;
constexpr double kInlineCodeScale = 0.9;
constexpr double kBlockCodeScale = 0.88;
// A code block's line: its monospace strut and the smaller code text on one
// baseline come out taller than a paragraph's line (measured in the page).
constexpr double kCodeLineHeight = 20.84375;
constexpr double kHeadingScale[] = {1.45, 1.25, 1.1, 1, 1, 1};
constexpr double kHeadingLineHeight = 1.25;
// Lines are laid out this far down, more than any screen shows; below it a
// block's height is estimated, so a huge note costs no more than a screenful.
constexpr double kLaidOutHeight = 4096;
// A block's text is handed to Qt's line breaker this much at a time: it
// measures an unbroken word to its end for every line it breaks.
constexpr qsizetype kLayoutChunk = 4096;
// A code block keeps the page's tab stops (CSS tab-size: 8 spaces).
constexpr int kTabSpaces = 8;

inline const QColor kText = QColor::fromRgbF(1, 1, 1, 0.92f);
inline const QColor kMuted = QColor::fromRgbF(1, 1, 1, 0.55f);
inline const QColor kQuoteText = QColor::fromRgbF(1, 1, 1, 0.78f);
inline const QColor kCodeBackground = QColor::fromRgbF(1, 1, 1, 0.08f);
inline const QColor kRule = QColor::fromRgbF(1, 1, 1, 0.18f);

// Layouts are made for a 96 dpi device: one point is then 4/3 CSS pixels.
const QPaintDevice *layoutDevice();
QFont textFont(double px, bool bold = false, bool mono = false);

} // namespace nativetext
