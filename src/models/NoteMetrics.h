// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The note card's measurements in points, shared by the drawing, the windows
// and the placement arithmetic so that they cannot drift apart.
namespace notemetrics {

// A new note's size, which is also the smallest a note window gets.
inline constexpr double kNoteWidth = 320;
inline constexpr double kNoteHeight = 180;
// The editor's top edge below the card's top edge, and the footer below it.
inline constexpr double kHeaderHeight = 56;
inline constexpr double kFooterHeight = 52;
// The editor's left and right edges inside the card's.
inline constexpr double kContentInset = 16;
// The editor is never shorter than one header row.
inline constexpr double kMinEditorHeight = 56;
// The card's corners; the all-notes panel has the same.
inline constexpr double kCornerRadius = 24;
// One step of every cascade: new notes moved off a taken place, notes opened
// from the panel beside their source.
inline constexpr double kCascadeStep = 28;
// The floating format panel.
inline constexpr int kFormatPanelWidth = 160;
inline constexpr int kFormatPanelHeight = 40;

} // namespace notemetrics
