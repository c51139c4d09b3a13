// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/NoteColor.h"

namespace {

// Keeps each note colour's stored name, tint and editor accent in one table row. Lookups by colour
// go through info(), while parsing a name walks allNoteColors() and compares each row's name. A
// new colour therefore needs an enum value, a row at the same position and an entry in that array,
// or its name will not parse.
struct ColorInfo
{
    const char *raw;
    TintColor tint;
    // The tint as CSS, scaled to 255 and rounded: orange's 0.52 gives 132.6, so 133.
    const char *accent;
};

// Indexed by the enum's value; the order is the picker's order.
constexpr ColorInfo kColors[] = {
    {"default", {0, 0, 0, 0}, kDefaultEditorAccent},       {"yellow", {1.0, 0.82, 0.0, 1.0}, "rgb(255,209,0)"},
    {"orange", {1.0, 0.52, 0.12, 1.0}, "rgb(255,133,31)"}, {"rose", {1.0, 0.2, 0.34, 1.0}, "rgb(255,51,87)"},
    {"purple", {0.72, 0.3, 1.0, 1.0}, "rgb(184,77,255)"},  {"blue", {0.08, 0.48, 1.0, 1.0}, "rgb(20,122,255)"},
    {"teal", {0.15, 0.82, 0.76, 1.0}, "rgb(38,209,194)"},  {"graphite", {0.45, 0.45, 0.45, 1.0}, "rgb(115,115,115)"},
};

const ColorInfo &info(NoteColor color)
{
    const auto i = static_cast<std::size_t>(color);
    // A value outside the enum, even a negative one, which the cast makes huge, gets the default
    // row.
    return i < std::size(kColors) ? kColors[i] : kColors[0];
}

} // namespace

const std::array<NoteColor, 8> &allNoteColors()
{
    static constexpr std::array<NoteColor, 8> all = {NoteColor::Default, NoteColor::Yellow,  NoteColor::Orange,
                                                     NoteColor::Rose,    NoteColor::Purple,  NoteColor::Blue,
                                                     NoteColor::Teal,    NoteColor::Graphite};
    return all;
}

QString rawValue(NoteColor color)
{
    return QString::fromLatin1(info(color).raw);
}

// The match is exact and case-sensitive: "Yellow" or empty text gives nullopt, not Default.
std::optional<NoteColor> noteColorFromRawValue(QStringView raw)
{
    for (NoteColor c : allNoteColors()) {
        if (raw == QLatin1StringView(info(c).raw))
            return c;
    }
    return std::nullopt;
}

std::optional<NoteColor> noteColorFromRawValue(std::string_view rawUtf8)
{
    for (NoteColor c : allNoteColors()) {
        if (rawUtf8 == info(c).raw)
            return c;
    }
    return std::nullopt;
}

// Points to a string literal, so it stays valid and must not be freed.
const char *rawValueLatin1(NoteColor color)
{
    return info(color).raw;
}

TintColor tintColor(NoteColor color)
{
    return info(color).tint;
}

QString editorAccent(NoteColor color)
{
    return QString::fromLatin1(info(color).accent);
}
