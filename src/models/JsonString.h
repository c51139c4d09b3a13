// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Writing text as a JSON string, for the notes file and for scripts sent to
// the editor page. Both write "\"", "\\" and the control characters below
// U+0020 escaped ("\n" and the like where JSON has a short form) and pass
// surrogate pairs through.
namespace jsonstring {

struct Style
{
    // "/" written as "\/" (the notes file has always written it so).
    bool escapeSlash = false;
    // The literal also goes into a script: U+007F, the line and paragraph
    // separators (which end a line inside a script literal in older engines)
    // and a byte order mark (which some parsers drop) are written as \u
    // escapes, and so is an unpaired surrogate, which UTF-8 cannot carry.
    // Otherwise an unpaired surrogate becomes U+FFFD.
    bool forScript = false;
};

// The notes file's style and the page's.
inline constexpr Style kNotesFile{true, false};
inline constexpr Style kScript{false, true};

// The most bytes writeBody() writes for one UTF-16 unit.
inline constexpr qsizetype kMaxBytesPerUnit = 6;

// Writes text between the quotes, as UTF-8, from d on; d must have room for
// kMaxBytesPerUnit bytes per unit of text. Returns the end of what it wrote.
char *writeBody(char *d, QStringView text, Style style);

// text as a quoted JSON string, in UTF-8.
QByteArray quoted(QStringView text, Style style);

// text as a quoted JSON string that is also a script string literal.
QString scriptLiteral(QStringView text);

} // namespace jsonstring
