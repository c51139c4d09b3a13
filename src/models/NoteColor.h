// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>

// The eight note colours, in the order the colour picker shows them.
enum class NoteColor { Default, Yellow, Orange, Rose, Purple, Blue, Teal, Graphite };

// An sRGB colour with components from 0 to 1. Kept free of QtGui so the model
// layer stays QtCore-only; views turn it into a QColor.
struct TintColor
{
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 0;
    friend bool operator==(const TintColor &, const TintColor &) = default;
};

const std::array<NoteColor, 8> &allNoteColors();
QString rawValue(NoteColor color);
std::optional<NoteColor> noteColorFromRawValue(QStringView raw);
// The same lookups on raw bytes, for the notes-file codec (no QString on the hot path).
std::optional<NoteColor> noteColorFromRawValue(std::string_view rawUtf8);
const char *rawValueLatin1(NoteColor color);
TintColor tintColor(NoteColor color);
QString editorAccent(NoteColor color);

// The accent used when there is no note to take a colour from.
inline constexpr auto kDefaultEditorAccent = "CanvasText";
