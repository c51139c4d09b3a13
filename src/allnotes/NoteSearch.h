// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/Note.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>

// Searching the notes list: which notes a search text lists, in store order.
namespace allnotes {

class SearchIndex;

// A search text prepared once for many notes. The text is split into words;
// a note matches when every word occurs somewhere in its text, in any order.
// Both sides are compared in their searchable form (see foldForSearch): case,
// accents and other marks, and punctuation are ignored, so Markdown marks
// neither match nor keep words apart. A text without any word (only spaces or
// marks such as "**") lists every note when it is blank, and none otherwise.
class SearchText
{
public:
    explicit SearchText(const QString &text, const QLocale &locale = QLocale());

    bool isEmpty() const { return m_blank; }
    // The words, in their searchable form.
    const QStringList &words() const { return m_words; }
    // Whether every word occurs in the searchable form of haystack.
    bool isIn(QStringView haystack) const;
    bool isIn(const QString &haystack) const { return isIn(QStringView(haystack)); }
    // Whether every word occurs in the note's text (or its fallback title);
    // its searchable form is taken from index when given.
    bool matches(const Note &note, SearchIndex *index = nullptr) const;
    // Whether every word occurs in an already folded text.
    bool isInFolded(QStringView folded) const;
    bool isTurkic() const { return m_turkic; }

    // Where the words occur in text, as ranges of text's own units (a word
    // found across dropped punctuation covers it), sorted and merged.
    struct Range
    {
        qsizetype start = 0;
        qsizetype length = 0;
        friend bool operator==(const Range &, const Range &) = default;
    };
    QList<Range> ranges(QStringView text) const;

private:
    QStringList m_words;
    bool m_blank = true;
    // Turkish and Azeri pair dotted and dotless i differently from everyone else.
    bool m_turkic = false;
};

// The searchable form of text: letters case folded and stripped of accents
// and other marks (compatibility forms such as ligatures and full-width
// letters taken apart), numbers and other symbols kept, punctuation dropped
// (so "Wi-Fi" reads "wifi" and "**bold**" reads "bold"), and each run of
// spaces, line breaks and controls one space. With turkic set, I folds to
// dotless ı and İ to i. origin, when given, receives for each unit of the
// result the range of text it came from.
QString foldForSearch(QStringView text, bool turkic = false, QList<SearchText::Range> *origin = nullptr);

// The searchable form of each note, worked out once per text: notes keep
// their form until their text changes. The app makes one and hands it to the
// all-notes panel, which outlives none of its searches; used by one thread.
class SearchIndex
{
public:
    // The searchable form of the note's text (of its fallback title when it
    // has no word).
    QString folded(const Note &note, bool turkic);
    // Forms worked out so far (for tests and benchmarks).
    int computed() const { return m_computed; }
    void clear();

private:
    static constexpr qsizetype kMaxEntries = 200000;
    struct Entry
    {
        // Kept to hold the buffer alive: a content whose data is this
        // buffer is this very content, and an edit is a new buffer.
        QString content;
        QString folded;
        bool turkic = false;
    };
    QHash<QUuid, Entry> m_entries;
    int m_computed = 0;
};

// The store indexes of the notes listed for `text`: all of them for a blank
// text, otherwise those that match, in store order; no ranking. The notes'
// searchable forms come from index when given, else are worked out anew.
QList<int> filterNotes(const QList<Note> &notes, const QString &text, const QLocale &locale = QLocale(),
                       SearchIndex *index = nullptr);

// A line of the note's text around the first place the search finds, for
// showing under its title; empty when the title already shows a word or the
// search is blank.
QString matchSnippet(const Note &note, const SearchText &search, int maxLength = 80);

// Whether haystack holds needle, ignoring case by Unicode simple case folding
// code point by code point; the same answer as QStringView::contains with
// Qt::CaseInsensitive, found several times faster on mostly-ASCII text.
bool containsIgnoringCase(QStringView haystack, QStringView needle);

// The user-visible characters (grapheme clusters) of text.
int graphemeCount(QStringView text);

} // namespace allnotes
