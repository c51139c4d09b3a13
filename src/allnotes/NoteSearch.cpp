// SPDX-License-Identifier: GPL-3.0-or-later
#include "allnotes/NoteSearch.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace allnotes {

namespace {

// The title an empty or all-blank note gets.
const QString &fallbackTitle()
{
    // Worked out on the first call and kept from then on.
    static const QString title = noteTitle(QStringView());
    return title;
}

// The searchable form of a note: of its fallback title when its text has no word.
QString foldNote(const QString &text, bool turkic)
{
    // A text of nothing but marks, such as "***", folds to an empty string and takes the fallback
    // title as well.
    QString folded = foldForSearch(text, turkic);
    if (folded.trimmed().isEmpty())
        folded = foldForSearch(fallbackTitle(), turkic);
    return folded;
}

bool usesTurkicCasing(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    return language == QLocale::Turkish || language == QLocale::Azerbaijani;
}

constexpr char32_t kCombiningDotAbove = 0x307;
constexpr char32_t kDotlessI = 0x131;

// Appends a code point's searchable form; false when it is a word break.
class Folder
{
public:
    // The output string and the origin list grow in step: one range per UTF-16 unit written,
    // naming the source units it came from. A null origin means the caller needs no positions.
    // Both are borrowed and must outlive the folder.
    Folder(bool turkic, QString &out, QList<SearchText::Range> *origin)
        : m_turkic(turkic)
        , m_out(out)
        , m_origin(origin)
    {
    }

    void run(QStringView text)
    {
        const char16_t *units = text.utf16();
        const qsizetype n = text.size();
        qsizetype i = 0;
        while (i < n) {
            const char16_t unit = units[i];
            if (unit < 0x80) {
                // Most text: letters and digits straight from a table.
                const char16_t mapped = asciiTable()[unit];
                if (mapped > 1 && !m_origin && !(m_turkic && unit == u'I')) {
                    m_out.append(QChar(mapped));
                    m_lastWasSpace = false;
                } else {
                    ascii(unit, i, units, n);
                }
                ++i;
                continue;
            }
            char32_t cp = unit;
            qsizetype length = 1;
            if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
                cp = QChar::surrogateToUcs4(unit, units[i + 1]);
                length = 2;
            }
            other(cp, {i, length});
            i += length;
        }
    }

private:
    // ASCII folded: a letter or digit, 1 for a space, 0 for dropped.
    static const std::array<char16_t, 128> &asciiTable()
    {
        static const std::array<char16_t, 128> table = [] {
            // Entries start at 0, so whatever the loop leaves unset counts as dropped.
            std::array<char16_t, 128> t{};
            for (char16_t c = 0; c < 128; ++c) {
                if (c >= u'a' && c <= u'z')
                    t[c] = c;
                else if (c >= u'A' && c <= u'Z')
                    t[c] = c | 0x20;
                else if (c >= u'0' && c <= u'9')
                    t[c] = c;
                else if (c <= u' ' || c == 0x7f)
                    t[c] = 1;
            }
            return t;
        }();
        return table;
    }

    void ascii(char16_t unit, qsizetype at, const char16_t *units, qsizetype n)
    {
        if (unit >= u'a' && unit <= u'z') {
            emitUnit(unit, {at, 1});
        } else if (unit >= u'A' && unit <= u'Z') {
            if (m_turkic && unit == u'I') {
                // I with a combining dot above is the dotted capital.
                const bool dotted = at + 1 < n && units[at + 1] == kCombiningDotAbove;
                // run() still advances by one unit, so the dot comes round again as a mark and is
                // dropped there. Its start lies inside this two-unit range, not at its end, so the
                // range is not lengthened twice.
                emitUnit(dotted ? u'i' : char16_t(kDotlessI), {at, dotted ? 2 : 1});
                return;
            }
            emitUnit(unit | 0x20, {at, 1});
        } else if (unit >= u'0' && unit <= u'9') {
            emitUnit(unit, {at, 1});
        } else if (unit <= u' ' || unit == 0x7f) {
            space();
        }
        // Any other ASCII character is punctuation or a Markdown mark: dropped.
    }

    void other(char32_t cp, SearchText::Range from)
    {
        // Marks are dropped, so an accented letter folds like the bare one. Punctuation goes
        // without leaving a break: "don’t" becomes "dont", and two words joined by a dash become
        // one.
        switch (QChar::category(cp)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            // A mark belongs with the letter before it.
            if (m_origin && !m_origin->isEmpty() && !m_lastWasSpace) {
                // An "e" at 0 followed by a combining accent at 1 goes from range {0, 1} to {0,
                // 2}, so a highlight covers the accent too.
                SearchText::Range &last = m_origin->last();
                if (last.start + last.length == from.start)
                    last.length += from.length;
            }
            return;
        case QChar::Other_Format:
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
            return;
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Control:
            space();
            return;
        default:
            break;
        }
        if (m_turkic && cp == 0x130) {
            emitUnit(u'i', from);
            return;
        }
        if (cp == 0xDF || cp == 0x1E9E) {
            // Sharp s is written "ss" as often as not.
            emitUnit(u's', from);
            // Both units point at the one source character, so a search for "strasse" marks all
            // six characters of "straße".
            emitUnit(u's', from);
            return;
        }
        if (QChar::decompositionTag(cp) != QChar::NoDecomposition) {
            // Ligatures, accented letters and similar forms are split and their parts folded by
            // the same rules: the single character "ﬁ" becomes "f" and "i". The inner folder has
            // no origin list, since its positions would refer to the parts and not to the text.
            const QString parts = QChar::decomposition(cp);
            // Every part stands for the whole character it came from.
            Folder inner(m_turkic, m_scratch, nullptr);
            m_scratch.clear();
            inner.m_lastWasSpace = true;
            inner.run(parts);
            for (const QChar c : std::as_const(m_scratch)) {
                // Spaces go through space() so that they merge with one already written.
                if (c == u' ')
                    space();
                else
                    emitUnit(c.unicode(), from);
            }
            return;
        }
        const char32_t folded = QChar::toCaseFolded(cp);
        // A letter that takes two UTF-16 units gets its range twice, which keeps the origin list
        // as long as the output.
        if (QChar::requiresSurrogates(folded)) {
            emitUnit(QChar::highSurrogate(folded), from);
            emitUnit(QChar::lowSurrogate(folded), from);
        } else {
            emitUnit(char16_t(folded), from);
        }
    }

    void emitUnit(char16_t unit, SearchText::Range from)
    {
        m_out.append(QChar(unit));
        if (m_origin)
            m_origin->append(from);
        m_lastWasSpace = false;
    }

    void space()
    {
        // A run of breaks gives a single space, and since the flag starts as true, none comes
        // first. One may remain at the end. Its empty range is never used by ranges(), as search
        // words contain no space.
        if (m_lastWasSpace)
            return;
        m_lastWasSpace = true;
        m_out.append(u' ');
        if (m_origin)
            m_origin->append(SearchText::Range{});
    }

    bool m_turkic;
    QString &m_out;
    QList<SearchText::Range> *m_origin;
    QString m_scratch;
    bool m_lastWasSpace = true;
};

} // namespace

QString foldForSearch(QStringView text, bool turkic, QList<SearchText::Range> *origin)
{
    QString out;
    out.reserve(text.size());
    if (origin) {
        origin->clear();
        origin->reserve(text.size());
    }
    Folder(turkic, out, origin).run(text);
    return out;
}

SearchText::SearchText(const QString &text, const QLocale &locale)
    : m_turkic(usesTurkicCasing(locale))
{
    const QString folded = foldForSearch(text, m_turkic);
    // "Café, CAFE bar" folds to "cafe cafe bar" and leaves the words "cafe" and "bar". Texts
    // searched later must be folded with the same Turkic setting, which is why it is stored.
    for (const QStringView word : QStringView(folded).split(u' ', Qt::SkipEmptyParts)) {
        const QString w = word.toString();
        if (!m_words.contains(w))
            m_words.append(w);
    }
    // Taken from the text as typed, not from the words. Spaces alone are blank and match
    // everything, while "***" is not blank, has no words and matches nothing.
    m_blank = text.trimmed().isEmpty();
}

bool SearchText::isInFolded(QStringView folded) const
{
    if (m_blank)
        return true;
    if (m_words.isEmpty())
        return false;
    // Each word must occur, in whatever order and also inside a longer word: "car" is found in
    // "scar".
    for (const QString &word : m_words) {
        if (!folded.contains(word))
            return false;
    }
    return true;
}

bool SearchText::isIn(QStringView haystack) const
{
    if (m_blank)
        return true;
    return isInFolded(foldForSearch(haystack, m_turkic));
}

bool SearchText::matches(const Note &note, SearchIndex *index) const
{
    if (m_blank)
        return true;
    // The index only saves folding the note again; the answer is the same without it.
    return isInFolded(index ? index->folded(note, m_turkic) : foldNote(note.content, m_turkic));
}

QList<SearchText::Range> SearchText::ranges(QStringView text) const
{
    QList<Range> found;
    if (m_words.isEmpty())
        return found;
    QList<Range> origin;
    const QString folded = foldForSearch(text, m_turkic, &origin);
    for (const QString &word : m_words) {
        // Stepping by one finds overlapping hits too: "aa" in "aaa" is found at 0 and 1, and the
        // merge below makes that {0, 3}.
        for (qsizetype at = folded.indexOf(word); at >= 0; at = folded.indexOf(word, at + 1)) {
            const Range first = origin.at(at);
            // The hit is measured in folded units, so its end comes from the source range of its
            // last unit, including marks joined to that letter.
            const Range last = origin.at(at + word.size() - 1);
            found.append({first.start, last.start + last.length - first.start});
        }
    }
    std::sort(found.begin(), found.end(), [](const Range &a, const Range &b) { return a.start < b.start; });
    QList<Range> merged;
    for (const Range &r : std::as_const(found)) {
        // Ranges that merely touch are joined as well: {0, 3} and {3, 2} become {0, 5}. The larger
        // end is kept because a short word may lie within a longer one.
        if (!merged.isEmpty() && r.start <= merged.last().start + merged.last().length) {
            Range &last = merged.last();
            last.length = std::max(last.start + last.length, r.start + r.length) - last.start;
        } else {
            merged.append(r);
        }
    }
    return merged;
}

QString SearchIndex::folded(const Note &note, bool turkic)
{
    const QString &text = note.content;
    auto it = m_entries.find(note.id);
    // Compares the address and size of the text instead of its characters. The entry shares the
    // string's buffer and so keeps it alive, which means the address cannot be reused for other
    // text, and an edit through the note has to detach to a new one. Equal text in another buffer
    // is merely folded again.
    if (it != m_entries.end() && it->turkic == turkic && it->content.constData() == text.constData()
        && it->content.size() == text.size())
        return it->folded;
    // Counts the forms worked out, not the lookups.
    ++m_computed;
    // Forms of notes long gone are dropped now and then.
    if (it == m_entries.end() && m_entries.size() >= kMaxEntries)
        m_entries.clear();
    // A note without a word of text is listed under its fallback title: that is what is searched.
    Entry entry{text, foldNote(text, turkic), turkic};
    // Copied out first, because the entry is moved into the table on the next line.
    const QString result = entry.folded;
    m_entries.insert(note.id, std::move(entry));
    return result;
}

void SearchIndex::clear()
{
    m_entries.clear();
    m_computed = 0;
}

bool containsIgnoringCase(QStringView haystack, QStringView needle)
{
    // Looks for the needle in three steps: pick out possible first units, eight at a time where
    // SSE2 is available, then check the rest of each candidate, and finally go through the starts
    // left over one by one. A needle that begins outside ASCII goes straight to Qt.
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
    // The bit is ignored for letters only. Otherwise "@" (0x40) would pass for a backquote (0x60).
    const char16_t caseBit = letter ? 0x20 : 0;
    const char16_t wanted = first | caseBit;
    const char16_t folded = QChar::toCaseFolded(first);
    const char16_t *data = haystack.utf16();
    // The last start that leaves room for the whole needle; not negative, thanks to the length
    // test above.
    const qsizetype lastStart = haystack.size() - n;
    const char16_t *wantedUnits = needle.utf16();
    const auto matchesAt = [&](qsizetype i) {
        // Expects a candidate: an ASCII unit here has already been compared by the caller, and
        // only a non-ASCII one still has to be checked.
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
            // Differing by 0x20 is not enough: "[" and "{" do too, but 0x7b lies beyond "z", so
            // they stay different.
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
    // All eight units of a block are valid starts, which also keeps the load inside the haystack.
    // With 20 units and a needle of 3 there are 18 starts: two blocks cover 0 to 15, and the loop
    // below takes 16 and 17.
    for (; i + 8 <= lastStart + 1; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i same = _mm_cmpeq_epi16(_mm_or_si128(units, vCaseBit), vWanted);
        // Units above 0x7f leave something after an unsigned saturating subtract.
        const __m128i ascii = _mm_cmpeq_epi16(_mm_subs_epu16(units, vAsciiMax), zero);
        // The mask has two bits per unit. A candidate in unit 3 sets bits 6 and 7; the lowest is
        // 6, half of it is the unit, and both bits are cleared before the next one.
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

QList<int> filterNotes(const QList<Note> &notes, const QString &text, const QLocale &locale, SearchIndex *index)
{
    QList<int> rows;
    const SearchText search(text, locale);
    if (search.isEmpty()) {
        rows.resize(notes.size());
        for (int i = 0; i < rows.size(); ++i)
            rows[i] = i;
        return rows;
    }
    // The search has text but no word to look for, so no note can match and none needs folding.
    if (search.words().isEmpty())
        return rows;
    for (int i = 0; i < notes.size(); ++i) {
        if (search.matches(notes.at(i), index))
            rows.append(i);
    }
    return rows;
}

QString matchSnippet(const Note &note, const SearchText &search, int maxLength)
{
    // An empty result tells the caller that the title already shows a hit, or that there is
    // nothing to look for.
    if (search.words().isEmpty() || !search.ranges(note.title()).isEmpty())
        return {};
    const QStringView content(note.content);
    for (QStringView line : content.split(u'\n')) {
        // The first line with at least one of the words is taken; the others may be elsewhere in
        // the note.
        const QList<SearchText::Range> found = search.ranges(line);
        if (found.isEmpty())
            continue;
        // Leading Markdown marks (headings, quotes, list bullets, task boxes) are left out.
        qsizetype start = 0;
        // Stops at the match, so marks that belong to it are kept. Searching "milk" in "- [ ] buy
        // milk" skips two units here and four for the box, leaving "buy milk".
        while (start < found.first().start && QStringView(u" \t#>-*+").contains(line.at(start)))
            ++start;
        for (const QStringView box : {QStringView(u"[ ] "), QStringView(u"[x] "), QStringView(u"[X] ")}) {
            if (start + box.size() <= found.first().start && line.sliced(start).startsWith(box))
                start += box.size();
        }
        // A line too long to show whole starts a little before the match.
        bool cut = false;
        // With a limit of 60 and a match at 100 in a line of 200, the snippet starts at 80, so a
        // third of its length leads up to the match.
        if (line.size() - start > maxLength && found.first().start - maxLength / 3 > start) {
            start = found.first().start - maxLength / 3;
            cut = true;
        }
        line = line.sliced(start);
        if (line.size() > maxLength)
            line = line.first(maxLength);
        // From here on the offsets in the found ranges no longer fit, since the front is cut and
        // marks are removed. Positions have to be searched for again in the returned text.
        QString snippet = line.toString().trimmed();
        // Emphasis and code marks are not shown, as in the note.
        for (const QString &mark :
             {QStringLiteral("**"), QStringLiteral("__"), QStringLiteral("~~"), QStringLiteral("`")})
            snippet.remove(mark);
        return cut ? QStringLiteral("\u2026") + snippet : snippet;
    }
    return {};
}

int graphemeCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    int count = 0;
    // The finder starts at 0, so each boundary it reaches ends one grapheme: a letter with a
    // combining accent counts once.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace allnotes
