// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/Note.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>

// Searching the notes list: which notes a search text lists, in store order.
namespace allnotes {

// A search text prepared once for many notes. Case is ignored the way the
// locale ignores it; accents, umlauts and other marks are not ignored. Both the
// text and the notes are compared in Unicode normal form C, so an accent typed
// as a combining mark finds the precomposed letter and back; otherwise the text
// is used exactly as typed (no trimming).
class SearchText
{
public:
    explicit SearchText(const QString &text, const QLocale &locale = QLocale());

    bool isEmpty() const { return m_text.isEmpty(); }
    // "é" typed as e and a combining accent is the same text as "é" typed as
    // one character: both sides are compared in NFC.
    bool isIn(QStringView haystack) const;
    bool isIn(const QString &haystack) const;
    // Whether the note's title or, failing that, its content holds the text.
    bool matches(const Note &note) const;

private:
    bool isInNfc(QStringView haystack) const;

    QString m_text;
    // Turkish and Azeri pair dotted and dotless i differently from everyone
    // else; there both sides are lower-cased by the locale before comparing.
    bool m_localeLowering = false;
    QLocale m_locale;
    // The text occurs in the title a note has when its content yields none.
    bool m_inFallbackTitle = false;
};

// The store indexes of the notes listed for `text`: all of them for an empty
// text, otherwise those that match, in store order; no ranking.
QList<int> filterNotes(const QList<Note> &notes, const QString &text, const QLocale &locale = QLocale());

// Whether haystack holds needle, ignoring case by Unicode simple case folding
// code point by code point; the same answer as QStringView::contains with
// Qt::CaseInsensitive, found several times faster on mostly-ASCII text.
bool containsIgnoringCase(QStringView haystack, QStringView needle);

// The user-visible characters (grapheme clusters) of text.
int graphemeCount(QStringView text);

} // namespace allnotes
