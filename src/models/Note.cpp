// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/Note.h"

namespace {

// A title is at most this many UTF-16 units, more than any window shows.
constexpr qsizetype kTitleLength = 256;

bool isNewline(char16_t c)
{
    return (c >= 0x000A && c <= 0x000D) || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// Tab and the space separators (Unicode category Zs).
bool isTitleSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmed(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isTitleSpace(s[b]))
        ++b;
    while (e > b && isTitleSpace(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

// Drops one leading run of 1 to 6 '#' followed by whitespace, and that whitespace.
QStringView withoutHeadingMarker(QStringView line)
{
    qsizetype hashes = 0;
    while (hashes < line.size() && line[hashes] == u'#')
        ++hashes;
    if (hashes == 0 || hashes > 6 || hashes == line.size() || !isTitleSpace(line[hashes]))
        return line;
    qsizetype i = hashes;
    while (i < line.size() && isTitleSpace(line[i]))
        ++i;
    return line.sliced(i);
}

} // namespace

Note::Note()
    : id(QUuid::createUuid())
    , createdAt(referenceTimeNow())
    , updatedAt(referenceTimeNow())
{
}

Note::Note(QUuid id, QString content, NoteColor color, double createdAt, double updatedAt)
    : id(id)
    , content(std::move(content))
    , noteColor(color)
    , createdAt(createdAt)
    , updatedAt(updatedAt)
{
}

QString Note::title() const
{
    return noteTitle(content);
}

QString noteTitle(QStringView content)
{
    QStringView firstLine;
    qsizetype start = 0;
    const qsizetype n = content.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && !isNewline(content[end].unicode()))
            ++end;
        const QStringView line = content.sliced(start, end - start);
        if (!trimmed(line).isEmpty()) {
            firstLine = line;
            break;
        }
        start = end + 1;
    }
    QStringView title = trimmed(withoutHeadingMarker(firstLine));
    // A first line of megabytes (one long word) would be a window's name and
    // be elided on every paint: a title is its start, whole characters.
    if (title.size() > kTitleLength) {
        qsizetype cut = kTitleLength;
        if (title[cut - 1].isHighSurrogate())
            --cut;
        title = trimmed(title.first(cut));
    }
    return title.isEmpty() ? QStringLiteral("New Note") : title.toString();
}
