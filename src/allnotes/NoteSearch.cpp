// SPDX-License-Identifier: GPL-3.0-or-later
#include "allnotes/NoteSearch.h"

#include <QTextBoundaryFinder>

#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace allnotes {

namespace {

// The title an empty or all-blank note gets.
const QString &fallbackTitle()
{
    static const QString title = noteTitle(QStringView());
    return title;
}

// Text made only of code points below U+0300 is already in NFC: the first
// combining marks, and every code point that NFC could change, come later.
bool isSurelyNfc(QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#ifdef __SSE2__
    // Eight units at a time: any above 0x2FF leaves something after an
    // unsigned saturating subtract.
    const __m128i below = _mm_set1_epi16(0x2FF);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(eight, below), zero)) != 0xFFFF)
            return false;
    }
#endif
    for (; i < n; ++i) {
        if (units[i] >= 0x300)
            return false;
    }
    return true;
}

QString toNfc(QStringView text)
{
    return text.toString().normalized(QString::NormalizationForm_C);
}

bool usesLocaleLowering(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    return language == QLocale::Turkish || language == QLocale::Azerbaijani;
}

} // namespace

SearchText::SearchText(const QString &text, const QLocale &locale)
    : m_text(isSurelyNfc(text) ? text : toNfc(text))
    , m_localeLowering(usesLocaleLowering(locale))
    , m_locale(locale)
{
    if (m_localeLowering)
        m_text = m_locale.toLower(m_text);
    m_inFallbackTitle = isIn(fallbackTitle());
}

bool SearchText::isIn(QStringView haystack) const
{
    if (m_text.isEmpty())
        return true;
    if (!isSurelyNfc(haystack))
        return isInNfc(toNfc(haystack));
    return isInNfc(haystack);
}

bool SearchText::isIn(const QString &haystack) const
{
    if (m_text.isEmpty())
        return true;
    // Text already in NFC, as nearly all is, comes back shared: no copy.
    if (!isSurelyNfc(haystack))
        return isInNfc(haystack.normalized(QString::NormalizationForm_C));
    return isInNfc(haystack);
}

bool SearchText::isInNfc(QStringView haystack) const
{
    if (m_localeLowering)
        return m_locale.toLower(haystack.toString()).contains(m_text);
    // Unicode simple case folding, code point by code point: what case
    // insensitivity means in every other locale.
    return containsIgnoringCase(haystack, m_text);
}

bool containsIgnoringCase(QStringView haystack, QStringView needle)
{
    const qsizetype n = needle.size();
    if (n == 0)
        return true;
    if (haystack.size() < n)
        return false;
    const char16_t first = needle.front().unicode();
    if (first >= 0x80)
        return haystack.contains(needle, Qt::CaseInsensitive);

    // Candidates for a match start are the units that could fold to the
    // needle's first: the letter in either case, the unit itself, and the odd
    // non-ASCII unit that folds to ASCII (the Kelvin sign, the long s). Past
    // the ASCII part, candidates are confirmed by Qt's own comparison.
    const bool letter = (first | 0x20) >= u'a' && (first | 0x20) <= u'z';
    const char16_t caseBit = letter ? 0x20 : 0;
    const char16_t wanted = first | caseBit;
    const char16_t folded = QChar::toCaseFolded(first);
    const char16_t *data = haystack.utf16();
    const qsizetype lastStart = haystack.size() - n;
    const char16_t *wantedUnits = needle.utf16();
    const auto matchesAt = [&](qsizetype i) {
        const char16_t unit = data[i];
        if (unit >= 0x80 && QChar::toCaseFolded(unit) != folded)
            return false;
        // The first unit matches. While both sides stay ASCII, two units are
        // equal ignoring case when they are the same, or the same letter.
        for (qsizetype k = 1; k < n; ++k) {
            const char16_t have = data[i + k];
            const char16_t want = wantedUnits[k];
            if (have >= 0x80 || want >= 0x80)
                return haystack.sliced(i, n).compare(needle, Qt::CaseInsensitive) == 0;
            if (have == want)
                continue;
            const char16_t lower = have | 0x20;
            if (lower != (want | 0x20) || lower < u'a' || lower > u'z')
                return false;
        }
        return true;
    };
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i vWanted = _mm_set1_epi16(short(wanted));
    const __m128i vCaseBit = _mm_set1_epi16(short(caseBit));
    const __m128i vAsciiMax = _mm_set1_epi16(0x7f);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= lastStart + 1; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i same = _mm_cmpeq_epi16(_mm_or_si128(units, vCaseBit), vWanted);
        // Units above 0x7f leave something after an unsigned saturating subtract.
        const __m128i ascii = _mm_cmpeq_epi16(_mm_subs_epu16(units, vAsciiMax), zero);
        int mask = _mm_movemask_epi8(_mm_or_si128(same, _mm_andnot_si128(ascii, _mm_set1_epi16(-1))));
        while (mask) {
            const int bit = std::countr_zero(unsigned(mask));
            if (matchesAt(i + bit / 2))
                return true;
            mask &= ~(3 << bit);
        }
    }
#endif
    for (; i <= lastStart; ++i) {
        const char16_t unit = data[i];
        if (((unit | caseBit) == wanted || unit >= 0x80) && matchesAt(i))
            return true;
    }
    return false;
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
