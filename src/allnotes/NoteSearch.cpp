#include "allnotes/NoteSearch.h"

#include <QTextBoundaryFinder>

namespace allnotes {

namespace {

// The title an empty or all-blank note gets.
const QString &fallbackTitle()
{
    static const QString title = noteTitle(QStringView());
    return title;
}

bool usesLocaleLowering(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    return language == QLocale::Turkish || language == QLocale::Azerbaijani;
}

} // namespace

SearchText::SearchText(const QString &text, const QLocale &locale)
    : m_text(text), m_localeLowering(usesLocaleLowering(locale)), m_locale(locale)
{
    if (m_localeLowering)
        m_text = m_locale.toLower(m_text);
    m_inFallbackTitle = isIn(fallbackTitle());
}

bool SearchText::isIn(QStringView haystack) const
{
    if (m_text.isEmpty())
        return true;
    if (m_localeLowering)
        return m_locale.toLower(haystack.toString()).contains(m_text);
    // Unicode simple case folding, code point by code point: what case
    // insensitivity means in every other locale, and fast over long texts.
    return haystack.contains(m_text, Qt::CaseInsensitive);
}

bool SearchText::matches(const Note &note) const
{
    // A title is either a piece of one line of the content or the fallback
    // title, so content is searched first: the title, which costs a string per
    // note, is only worth building when the text could be in the fallback.
    if (isIn(note.content))
        return true;
    return m_inFallbackTitle && isIn(note.title());
}

QList<int> filterNotes(const QList<Note> &notes, const QString &text, const QLocale &locale)
{
    QList<int> rows;
    if (text.isEmpty()) {
        rows.resize(notes.size());
        for (int i = 0; i < rows.size(); ++i)
            rows[i] = i;
        return rows;
    }
    const SearchText search(text, locale);
    for (int i = 0; i < notes.size(); ++i) {
        if (search.matches(notes.at(i)))
            rows.append(i);
    }
    return rows;
}

int graphemeCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace allnotes
