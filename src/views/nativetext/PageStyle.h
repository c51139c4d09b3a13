// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The editor page's look as the Qt drawing copies it: metrics, colours and
// the fonts it asks for.

#include <QColor>
#include <QFont>

class QPaintDevice;

namespace nativetext {

// The editor page's metrics (web/editor/src/editor.css), as its stylesheet
// writes them: lengths in CSS pixels, or in ems where the page has ems.
// views_page_metrics reads that file and checks this table against it.
struct PageMetrics
{
    double fontPx = 14;
    double lineHeight = 1.45;
    double pageRightPadding = 8; // px
    double pageBottomPadding = 2;
    double paragraphGap = 0.7; // em, between two paragraphs of the note itself
    double headingScale[6] = {1.45, 1.25, 1.1, 1, 1, 1};
    double headingLineHeight = 1.25;
    double headingMarginTop = 0.5; // em of the heading's own size
    double headingMarginBottom = 0.1;
    double codeMargin = 0.35; // em
    double codePadV = 0.5;
    double codePadH = 0.7;
    double codeRadius = 6; // px
    double blockCodeScale = 0.88;
    double inlineCodeScale = 0.9;
    double inlineCodePadV = 0.05; // em of the code's size
    double inlineCodePadH = 0.3;
    double inlineCodeRadius = 4; // px
    double quoteMargin = 0.35;   // em
    double quoteBar = 3;         // px
    double quotePad = 0.8;       // em
    double ruleMargin = 0.6;     // em
    double listPad = 1.4;        // em
    double taskListPad = 0.2;
    double taskGap = 0.45;
    double taskLabelPadTop = 0.12;
    double taskBox = 13; // px
    // white at these opacities
    double textAlpha = 0.92;
    double mutedAlpha = 0.55;
    double quoteTextAlpha = 0.78;
    double codeBackgroundAlpha = 0.08;
    double ruleAlpha = 0.18;
};
inline constexpr PageMetrics kPage{};

// Ems of the page's body text, in CSS pixels.
constexpr double em(double ems)
{
    return ems * kPage.fontPx;
}

// A code block's line: its monospace strut and the smaller code text on one
// baseline come out taller than a paragraph's line (measured in the page).
constexpr double kCodeLineHeight = 20.84375;
// Lines are laid out this far down, more than any screen shows; below it a
// block's height is estimated, so a huge note costs no more than a screenful.
constexpr double kLaidOutHeight = 4096;
// A block's text is handed to Qt's line breaker this much at a time: it
// measures an unbroken word to its end for every line it breaks.
constexpr qsizetype kLayoutChunk = 4096;
// A code block keeps the page's tab stops (CSS tab-size: 8 spaces).
constexpr int kTabSpaces = 8;

inline const QColor kText = QColor::fromRgbF(1, 1, 1, float(kPage.textAlpha));
inline const QColor kMuted = QColor::fromRgbF(1, 1, 1, float(kPage.mutedAlpha));
inline const QColor kQuoteText = QColor::fromRgbF(1, 1, 1, float(kPage.quoteTextAlpha));
inline const QColor kCodeBackground = QColor::fromRgbF(1, 1, 1, float(kPage.codeBackgroundAlpha));
inline const QColor kRule = QColor::fromRgbF(1, 1, 1, float(kPage.ruleAlpha));

// Layouts are made for a 96 dpi device: one point is then 4/3 CSS pixels.
const QPaintDevice *layoutDevice();
QFont textFont(double px, bool bold = false, bool mono = false);

} // namespace nativetext
