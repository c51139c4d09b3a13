// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeRegistry.h"
#include "StoreFixture.h"
#include "allnotes/AllNotesWindowController.h"
#include "allnotes/NoteSearch.h"
#include "allnotes/PanelLayout.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace allnotes;

// Checks note search and the panel that lists its results. Table slots fill rows that the matching
// test fetches, builds a fresh store or string from, and compares with the expected outcome. The
// search tests run from folding raw text, through picking notes and marking ranges, to the snippet
// line under a title, and the fast substring routine is held to Qt's own answer. The rest cover
// grapheme counting, panel height arithmetic and row deletion, where a fake registry records the
// window calls so that their order can be compared.
class TestNoteSearch : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the table slot of the same name plus _data, so the two have to be
    // renamed together; a table whose test is gone is no longer used.
    void filter_data();
    void filter();
    void folding_data();
    void folding();
    void ranges_data();
    void ranges();
    void snippets_data();
    void snippets();
    void indexFollowsEdits();
    void fastContainsAgreesWithQt_data();
    void fastContainsAgreesWithQt();
    void fastContainsAgreesWithQtOnRandomText();
    void graphemes_data();
    void graphemes();
    void panelHeight_data();
    void panelHeight();
    void heightAdjustment_data();
    void heightAdjustment();
    void rowDeletion_data();
    void rowDeletion();
    void deletingAnAlreadyDeletedNoteStillClosesItsWindow();
};

// Expected values are positions in the contents list, not ids. Most rows also carry a near miss
// that must stay out, so a matcher that accepts too much fails as well as one that accepts too
// little.
void TestNoteSearch::filter_data()
{
    QTest::addColumn<QStringList>("contents"); // in store order
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QList<int>>("expected");

    const QStringList three{"Banana bread", "apple pie", "Cherry"};
    QTest::newRow("empty search lists all, store order") << three << ""
                                                         << "en_US" << QList<int>{0, 1, 2};
    QTest::newRow("no match") << three << "durian"
                              << "en_US" << QList<int>{};
    QTest::newRow("capitals find lower case") << three << "APPLE"
                                              << "en_US" << QList<int>{1};
    QTest::newRow("lower case finds capitals") << three << "banana"
                                               << "en_US" << QList<int>{0};
    QTest::newRow("mixed case both ways")
        << QStringList{"Shopping List", "shopping list", "SHOPPING LIST", "shop"} << "sHoPpInG"
        << "en_US" << QList<int>{0, 1, 2};
    // Both sides lose their accents before comparison: "müller" and "Müller" become "muller",
    // while "Miller" becomes "miller" and stays out.
    QTest::newRow("umlaut and plain u find each other") << QStringList{"Muller", "Müller", "Miller"} << "müller"
                                                        << "de_DE" << QList<int>{0, 1};
    QTest::newRow("umlaut case folds") << QStringList{"MÜLLER", "Mall"} << "müller"
                                       << "de_DE" << QList<int>{0};
    QTest::newRow("plain letters find accented ones") << QStringList{"café au lait", "CAFÉ", "cafe", "caff"} << "cafe"
                                                      << "fr_FR" << QList<int>{0, 1, 2};
    QTest::newRow("accented letters find plain ones") << QStringList{"cafe", "café", "cave"} << "café"
                                                      << "fr_FR" << QList<int>{0, 1};
    // Combining marks and precomposed letters are one text.
    QTest::newRow("combining accent finds precomposed")
        << QStringList{"cafe", "caf\u00e9", "CAF\u00c9", "cab"} << "cafe\u0301"
        << "fr_FR" << QList<int>{0, 1, 2};
    // U+1EC7 decomposes into e, dot below and circumflex. With marks dropped the search becomes
    // "viet", so the order of marks is irrelevant and versions with one mark or none match too;
    // "vit" lacks the e.
    QTest::newRow("two marks in either order")
        << QStringList{"vi\u1ec7t", "vie\u0302\u0323t", "viet", "vi\u00eat", "vit"} << "vie\u0323\u0302t"
        << "vi_VN" << QList<int>{0, 1, 2, 3};
    // The three jamo compose to U+D55C, so either spelling matches. The last note holds just the
    // leading consonant and must not count as the whole syllable.
    QTest::newRow("hangul jamo find the syllable")
        << QStringList{"\ud55c\uad6d", "\u1112\u1161\u11ab\uad6d", "\u1112"} << "\u1112\u1161\u11ab"
        << "ko_KR" << QList<int>{0, 1};
    // Compatibility forms count as their plain letters: the single character U+FB01 stands for
    // "fi", and the full-width letters read as "File".
    QTest::newRow("ligature and full-width letters")
        << QStringList{"\ufb01le", "\uff26\uff49\uff4c\uff45", "fil"} << "file"
        << "en_US" << QList<int>{0, 1};
    QTest::newRow("turkish capital I with combining dot") << QStringList{"I\u0307STANBUL", "ISTANBUL"} << "istanbul"
                                                          << "tr_TR" << QList<int>{0};
    // The capital sigma at the end and the final form ς in the search must both reach the same
    // folded letter, or the last letter would never match.
    QTest::newRow("greek final sigma folds") << QStringList{"ΣΟΦΟΣ", "other"} << "σοφος"
                                             << "el_GR" << QList<int>{0};
    // Words are looked up separately and all must be present: the second note lacks "passport" and
    // the third lacks "june", while the last has both in the other order.
    QTest::newRow("every word, anywhere, any order")
        << QStringList{"Passport renewal\nbooked for June 3", "June trip", "passport", "june: passport office"}
        << "passport june"
        << "en_US" << QList<int>{0, 3};
    QTest::newRow("a word twice is still one word") << QStringList{"tea", "tea tea", "coffee"} << "tea tea"
                                                    << "en_US" << QList<int>{0, 1};
    QTest::newRow("words are parts of words") << QStringList{"passports", "pass", "port"} << "pass port"
                                              << "en_US" << QList<int>{0};
    // Punctuation vanishes without leaving a gap, so "Wi.Fi" becomes "wifi". A space does survive,
    // which is why "wi fi" is left out.
    QTest::newRow("punctuation inside words is ignored")
        << QStringList{"Wi-Fi password", "WiFi", "wi fi", "Wi.Fi", "wireless"} << "wifi"
        << "en_US" << QList<int>{0, 1, 3};
    QTest::newRow("punctuation in the search is ignored") << QStringList{"wifi", "Wi-Fi", "wireless"} << "wi-fi"
                                                          << "en_US" << QList<int>{0, 1};
    QTest::newRow("apostrophes") << QStringList{"Don't forget", "dont", "do not"} << "don\u2019t"
                                 << "en_US" << QList<int>{0, 1};
    // A search of nothing but marks folds to no text, yet it is not blank: it must match no note,
    // unlike a search of spaces, which lists them all.
    QTest::newRow("markdown marks find nothing") << QStringList{"**bold** word", "# Heading", "plain"} << "**"
                                                 << "en_US" << QList<int>{};
    // The marks go before matching, so "**bold**ly" reads as the one word "boldly".
    QTest::newRow("marks do not split words") << QStringList{"**bold**ly", "bold"} << "boldly"
                                              << "en_US" << QList<int>{0};
    QTest::newRow("text inside marks is found")
        << QStringList{"a **bold** word", "_italic_ too", "`code` span", "[link text](https://example.org)", "none"}
        << "bold"
        << "en_US" << QList<int>{0};
    QTest::newRow("link text") << QStringList{"[link text](https://example.org)", "link"} << "link text"
                               << "en_US" << QList<int>{0};
    QTest::newRow("blank search lists all") << QStringList{"one", "two", ""} << "   "
                                            << "en_US" << QList<int>{0, 1, 2};
    QTest::newRow("spaces around words do not matter") << QStringList{"cat", "cat food", "concat", "dog"} << " cat "
                                                       << "en_US" << QList<int>{0, 1, 2};
    // The break folds to a space, and "cat" and "sat" are sought one by one, so even the
    // run-together "thecatsat" contains both.
    QTest::newRow("line breaks part words") << QStringList{"the cat\nsat", "thecatsat"} << "cat sat"
                                            << "en_US" << QList<int>{0, 1};
    // A note without visible text is searched as if it said "new note". Blank lines and a lone
    // heading marker count as no text, so positions 2 and 3 match beside the truly empty note.
    QTest::newRow("new note matches empty notes") << QStringList{"", "real text", "   \n\t ", "# "} << "new note"
                                                  << "en_US" << QList<int>{0, 2, 3};
    QTest::newRow("new note in capitals") << QStringList{"", "x"} << "NEW NOTE"
                                          << "en_US" << QList<int>{0};
    QTest::newRow("part of new note") << QStringList{"", "abc", "notebook"} << "note"
                                      << "en_US" << QList<int>{0, 2};
    QTest::newRow("title without its heading marker")
        << QStringList{"## Shopping list\n- milk", "list"} << "shopping list"
        << "en_US" << QList<int>{0};
    QTest::newRow("content beyond the title") << QStringList{"Groceries\n- oat milk", "milk", "Milky way"} << "milk"
                                              << "en_US" << QList<int>{0, 1, 2};
    // The exact match at position 1 does not move ahead of the longer note at 0; results keep
    // store positions in rising order.
    QTest::newRow("store order kept, no ranking")
        << QStringList{"the apple tree", "apple", "pineapple apple", "pear"} << "apple"
        << "en_US" << QList<int>{0, 1, 2};
    // Dropping the full stop turns "1.01" into "101", so it matches; "room 10" is one digit short.
    QTest::newRow("numbers") << QStringList{"Room 101", "room 10", "1.01"} << "101"
                             << "en_US" << QList<int>{0, 2};
    QTest::newRow("emoji") << QStringList{"party \U0001F389", "party"} << "\U0001F389"
                           << "en_US" << QList<int>{0};
    QTest::newRow("turkish dotted capital I") << QStringList{"İSTANBUL", "ISTANBUL"} << "istanbul"
                                              << "tr_TR" << QList<int>{0};
    QTest::newRow("turkish dotless capital I") << QStringList{"ISPARTA", "İSPARTA"} << "ısparta"
                                               << "tr_TR" << QList<int>{0};
    QTest::newRow("english capital I") << QStringList{"ISTANBUL", "ısparta"} << "istanbul"
                                       << "en_US" << QList<int>{0};
    // In English the dot of İ is an accent like others and is dropped, so both spellings fold to
    // "istanbul". The Turkish row with the same notes expects one.
    QTest::newRow("english dotted capital I") << QStringList{"İSTANBUL", "ISTANBUL"} << "istanbul"
                                              << "en_US" << QList<int>{0, 1};
}

// Runs the filter without an index, so the folded forms are made afresh for the call.
void TestNoteSearch::filter()
{
    QFETCH(QStringList, contents);
    QFETCH(QString, search);
    QFETCH(QString, locale);
    QFETCH(QList<int>, expected);

    const auto store = makeStore(contents);
    // The expected positions mean something only if the store keeps the notes in the order given,
    // so that is confirmed before the search.
    QCOMPARE(contentsOf(*store), contents);
    QCOMPARE(filterNotes(store->notes(), search, QLocale(locale)), expected);
}

// Pins the exact folded string, which the filter rows show only indirectly through what matches.
void TestNoteSearch::folding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("folded");

    QTest::newRow("case") << "Hello WORLD"
                          << "en_US"
                          << "hello world";
    QTest::newRow("spaces, tabs and breaks are one space") << "a \t\n\r b"
                                                           << "en_US"
                                                           << "a b";
    QTest::newRow("accents") << "Crème Brûlée"
                             << "fr_FR"
                             << "creme brulee";
    // The space after "##" would lead the result once the marks are gone, so it is dropped too.
    // The link target stays and joins the link text: "[home](x.org)" gives "homexorg".
    QTest::newRow("punctuation and marks dropped") << "## **Wi-Fi**: [home](x.org)"
                                                   << "en_US"
                                                   << "wifi homexorg";
    // Folding can change the length: ß becomes two letters, so positions in folded text cannot be
    // used directly in the original.
    QTest::newRow("sharp s and kelvin sign") << "Straße \u212A"
                                             << "de_DE"
                                             << "strasse k";
    QTest::newRow("turkish i") << "Iİıi"
                               << "tr_TR"
                               << "ıiıi";
    // U+10400 takes two UTF-16 units, and neither half has a case of its own, so folding has to
    // work on whole code points.
    QTest::newRow("astral letters fold") << "\U00010400"
                                         << "en_US"
                                         << "\U00010428";
}

void TestNoteSearch::folding()
{
    QFETCH(QString, text);
    QFETCH(QString, locale);
    QFETCH(QString, folded);
    // The folding takes a flag rather than a locale; of the locales in the table, tr_TR alone sets
    // it.
    const bool turkic = QLocale(locale).language() == QLocale::Turkish;
    QCOMPARE(foldForSearch(text, turkic), folded);
}

void TestNoteSearch::ranges_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("marked"); // the marked parts, joined by "|"

    // Ranges come in the order of the text, not of the search, so "Passport" precedes "June".
    QTest::newRow("two words") << "june passport"
                               << "Passport renewal in June"
                               << "Passport|June";
    // The range covers the original characters from the first to the last match, including the
    // hyphen that folding drops: five characters marked for a four-letter search.
    QTest::newRow("across dropped punctuation") << "wifi"
                                                << "My Wi-Fi code"
                                                << "Wi-Fi";
    QTest::newRow("accent in the text") << "cafe"
                                        << "Le Café, le cafe"
                                        << "Café|cafe";
    // "pass" covers 0 to 4 and "passport" 0 to 8; the result must be one range of 8, not two
    // overlapping ones.
    QTest::newRow("overlapping words merge") << "pass passport"
                                             << "passport"
                                             << "passport";
    QTest::newRow("every place") << "to"
                                 << "to do today"
                                 << "to|to";
    // The range has length 2, so the mark is not cut off from its letter when the range is
    // highlighted.
    QTest::newRow("combining mark kept with its letter") << "e"
                                                         << "e\u0301x"
                                                         << "e\u0301";
    // The emoji takes two UTF-16 units but is one character, so "b" sits at index 4. Counting
    // characters would give 3 and mark the "a" instead.
    QTest::newRow("astral text before") << "b"
                                        << "\U0001F389 ab"
                                        << "b";
    QTest::newRow("nothing for marks only") << "**"
                                            << "**bold**"
                                            << "";
}

// Cuts each range out of the original text, so a wrong start or length shows up as wrong letters,
// and split or merged ranges as a wrong number of bars.
void TestNoteSearch::ranges()
{
    QFETCH(QString, search);
    QFETCH(QString, text);
    QFETCH(QString, marked);
    QStringList parts;
    for (const SearchText::Range &r : SearchText(search, QLocale(QLocale::English)).ranges(text))
        parts.append(text.mid(r.start, r.length));
    QCOMPARE(parts.join(u'|'), marked);
}

void TestNoteSearch::snippets_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("snippet");

    // The title is already visible in the list, so a match there needs no extra line and the
    // snippet is empty, although the body has text.
    QTest::newRow("word in the title: none") << "Passport\nrenew in june"
                                             << "passport"
                                             << "";
    // The line that matches is picked, not simply the first after the title, and its list and
    // checkbox marker is removed.
    QTest::newRow("the line with the word") << "Trip\nbook hotel\n- [ ] renew passport"
                                            << "passport"
                                            << "renew passport";
    QTest::newRow("emphasis marks left out") << "Trip\nRenew the **passport** and `visa`"
                                             << "visa"
                                             << "Renew the passport and visa";
    QTest::newRow("heading marks left out") << "Trip\n## Passport office"
                                            << "office"
                                            << "Passport office";
    // This line has 60 + 9 = 69 characters and must come back without an ellipsis.
    QTest::newRow("a line that fits is shown whole") << "T\n" + QString(60, u'a') + " passport"
                                                     << "passport" << QString(60, u'a') + " passport";
    // The line has 120 characters and the word starts at index 101. The snippet starts at 75,
    // leaving 25 letters and a space before the word, and the ellipsis stands for the 75
    // characters cut.
    QTest::newRow("a long line starts near the word")
        << "T\n" + QString(100, u'a') + " passport " + QString(10, u'b') << "passport"
        << "\u2026" + QString(25, u'a') + " passport " + QString(10, u'b');
    QTest::newRow("blank search") << "T\nbody"
                                  << " "
                                  << "";
}

void TestNoteSearch::snippets()
{
    QFETCH(QString, content);
    QFETCH(QString, search);
    QFETCH(QString, snippet);
    // The snippet depends on the content alone here, so a default note without a store is enough.
    Note note;
    note.content = content;
    QCOMPARE(matchSnippet(note, SearchText(search, QLocale(QLocale::English))), snippet);
}

void TestNoteSearch::indexFollowsEdits()
{
    // A note's searchable form is worked out once, and again after each edit.
    SearchIndex index;
    const auto store = makeStore({"alpha", "beta"});
    QCOMPARE(filterNotes(store->notes(), "alpha", QLocale(), &index), QList<int>{0});
    // The first search folds both notes, whether they match or not. The next search must reuse
    // those forms, so the count stays at 2.
    QCOMPARE(index.computed(), 2);
    QCOMPARE(filterNotes(store->notes(), "beta", QLocale(), &index), QList<int>{1});
    QCOMPARE(index.computed(), 2);
    store->update(store->notes().at(1).id, "alphabet");
    QCOMPARE(filterNotes(store->notes(), "alpha", QLocale(), &index), (QList<int>{0, 1}));
    // One note was edited, so just one is folded again: 2 + 1 = 3.
    QCOMPARE(index.computed(), 3);
    // The same text in another buffer is read again, never mistaken.
    store->update(store->notes().at(0).id, QStringLiteral("gamma"));
    QCOMPARE(filterNotes(store->notes(), "alpha", QLocale(), &index), QList<int>{1});
}

// The table reaches the edges of the fast routine: needles that are empty or too long, matches at
// the very end, and characters that only look like a case pair.
void TestNoteSearch::fastContainsAgreesWithQt_data()
{
    QTest::addColumn<QString>("haystack");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("found");

    const QString longText = QStringLiteral("lorem ipsum dolor sit amet ").repeated(40);
    QTest::newRow("empty needle") << "abc"
                                  << "" << true;
    QTest::newRow("empty haystack") << ""
                                    << "a" << false;
    QTest::newRow("needle longer") << "ab"
                                   << "abc" << false;
    QTest::newRow("exact at the end") << "xxxxxxxxxxxxxxxxxxab"
                                      << "ab" << true;
    QTest::newRow("upper in haystack") << "xxxxxxxxxxxxxxxxxxAB"
                                       << "ab" << true;
    QTest::newRow("upper in needle") << "xxxxxxxxxxxxxxxxxxab"
                                     << "AB" << true;
    // Backslash is 0x5C and the bar 0x7C, which differ in the same bit as a capital and its small
    // letter. Ignoring that bit without checking for letters would report a false match.
    QTest::newRow("case bit on a non-letter") << "xxxxxxxxxxxx\\"
                                              << "|" << false;
    QTest::newRow("at and backtick are not a pair") << "xxxxxxxxxx`xx"
                                                    << "@" << false;
    QTest::newRow("digit") << "order 66 shipped"
                           << "66 s" << true;
    QTest::newRow("space") << "nospacehereatall"
                           << " " << false;
    // The first match unit is not ASCII although the needle is, so a scan for "k" and "K" alone
    // would miss it.
    QTest::newRow("kelvin sign folds to k") << QString::fromUtf8("xxxxxxxxxx\u212Aey") << "key" << true;
    QTest::newRow("long s folds to s") << QString::fromUtf8("xxxxxxxxxx\u017Fun") << "SUN" << true;
    QTest::newRow("non-ascii first letter") << QString::fromUtf8("xxxxxxxxÜBER") << QString::fromUtf8("über") << true;
    QTest::newRow("astral letters fold") << QString::fromUtf8("xxxxxxxxxx\U00010400") << QString::fromUtf8("\U00010428")
                                         << true;
    // The match covers indexes 7 to 11, so it crosses the boundary at 8.
    QTest::newRow("match straddles a block") << QStringLiteral("0123456Hello") << "hello" << true;
    // The text has 17 units and the needle 2, so the last start is 15. A loop that stops one short
    // misses it.
    QTest::newRow("last possible start") << QStringLiteral("abcdefghijklmnopq") << "PQ" << true;
    QTest::newRow("long text, absent") << longText << "zzyzx" << false;
    // The filler is 27 characters repeated 40 times, so the match starts at index 1080, after a
    // long run without one.
    QTest::newRow("long text, present late") << longText + "Zzyzx"
                                             << "zzyzx" << true;
}

void TestNoteSearch::fastContainsAgreesWithQt()
{
    QFETCH(QString, haystack);
    QFETCH(QString, needle);
    QFETCH(bool, found);
    // Qt's answer is checked against the table first, so a wrong expectation is told apart from a
    // wrong fast routine.
    QCOMPARE(QStringView(haystack).contains(needle, Qt::CaseInsensitive), found);
    QCOMPARE(containsIgnoringCase(haystack, needle), found);
}

void TestNoteSearch::fastContainsAgreesWithQtOnRandomText()
{
    // Letters in both cases, neighbours of the case bit, non-ASCII units that
    // fold to ASCII and away from it, and a surrogate pair.
    const QString alphabet = QString::fromUtf8("aAbBkK sS@`[{\u212A\u017F\u00E9\u00C9\u0131\u0130\U00010400\U00010428");
    // Splits the alphabet into whole characters. The surrogate pairs stay together and the index
    // skips their second half, so no lone surrogate gets into the random text.
    QList<QString> units;
    for (qsizetype i = 0; i < alphabet.size(); ++i) {
        if (alphabet.at(i).isHighSurrogate()) {
            units.append(alphabet.mid(i, 2));
            ++i;
        } else {
            units.append(alphabet.mid(i, 1));
        }
    }
    // The fixed seed gives the same texts on every run, so a failing pair can be reproduced.
    QRandomGenerator random(99);
    const auto text = [&](int length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s += units.at(random.bounded(int(units.size())));
        return s;
    };
    for (int round = 0; round < 20000; ++round) {
        // Texts have 0 to 39 characters and needles 1 to 3. Short needles from a small alphabet
        // make both hits and misses frequent.
        const QString haystack = text(random.bounded(40));
        const QString needle = text(1 + random.bounded(3));
        const bool expected = QStringView(haystack).contains(needle, Qt::CaseInsensitive);
        if (containsIgnoringCase(haystack, needle) != expected)
            QFAIL(qPrintable(QStringLiteral("\"%1\" in \"%2\"").arg(needle, haystack)));
    }
}

// Counts what a reader sees as one character, however many code points it takes: the joined family
// is five code points and the flag two. Markup is counted as typed.
void TestNoteSearch::graphemes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ascii") << "hello" << 5;
    QTest::newRow("markup counts") << "**b**" << 5;
    QTest::newRow("decomposed accent is one") << QString::fromUtf8("e\u0301") << 1;
    QTest::newRow("astral emoji is one") << QString::fromUtf8("\U0001F600") << 1;
    QTest::newRow("flag is one") << QString::fromUtf8("\U0001F1EB\U0001F1F7") << 1;
    QTest::newRow("joined family is one") << QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467") << 1;
    QTest::newRow("crlf is one") << "a\r\nb" << 3;
    QTest::newRow("hangul jamo syllable") << QString::fromUtf8("\u1100\u1161\u11A8") << 1;
}

void TestNoteSearch::graphemes()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(graphemeCount(text), count);
}

// From one row on the height is 56 + 52 per row: 108, 160, 212. Four rows would give 264 and are
// held at 240, while an empty list gets 52.
void TestNoteSearch::panelHeight_data()
{
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("height");
    QTest::newRow("none") << 0 << 52;
    QTest::newRow("one") << 1 << 108;
    QTest::newRow("two") << 2 << 160;
    QTest::newRow("three") << 3 << 212;
    QTest::newRow("four") << 4 << 240;
    QTest::newRow("ten") << 10 << 240;
    // 52 times this count does not fit in 32 bits, so the limit has to hold without the product
    // wrapping around to a small or negative height.
    QTest::newRow("huge") << 100000000 << 240;
}

void TestNoteSearch::panelHeight()
{
    QFETCH(int, listed);
    QFETCH(int, height);
    // The qualifier is needed because inside this class the plain name finds the test slot, not
    // the function under test.
    QCOMPARE(allnotes::panelHeight(listed), height);
    // The controller must report the same height as the layout function. It is compared as double
    // because QCOMPARE wants both sides of one type.
    QCOMPARE(AllNotesWindowController::contentHeight(listed), double(height));
}

void TestNoteSearch::heightAdjustment_data()
{
    QTest::addColumn<QRect>("current");
    QTest::addColumn<double>("requested");
    QTest::addColumn<QRect>("expected"); // null: unchanged

    const QRect tall(100, 200, 280, 240);
    QTest::newRow("shrinks, top held") << tall << 108.0 << QRect(100, 200, 280, 108);
    QTest::newRow("grows, top held") << QRect(100, 200, 280, 52) << 160.0 << QRect(100, 200, 280, 160);
    QTest::newRow("clamped to the maximum") << QRect(100, 200, 280, 108) << 500.0 << QRect(100, 200, 280, 240);
    // 500 is clamped to 240 first and only then compared, so a panel already at the limit is left
    // alone.
    QTest::newRow("beyond the maximum when at it") << tall << 500.0 << QRect();
    QTest::newRow("one point is ignored") << QRect(0, 0, 280, 108) << 109.0 << QRect();
    QTest::newRow("one point down is ignored") << QRect(0, 0, 280, 108) << 107.0 << QRect();
    // The difference is 1.5, more than the one point that is ignored, and 106.5 is rounded up to
    // 107.
    QTest::newRow("a point and a half counts") << QRect(0, 0, 280, 108) << 106.5 << QRect(0, 0, 280, 107);
    // Comparisons with NaN are false, so it needs handling of its own to end up as no change.
    QTest::newRow("not a number") << tall << qQNaN() << QRect();
}

void TestNoteSearch::heightAdjustment()
{
    QFETCH(QRect, current);
    QFETCH(double, requested);
    QFETCH(QRect, expected);
    const auto adjusted = heightAdjusted(current, requested);
    // A null rectangle in the table stands for no result, so the presence of a value is checked
    // before the value itself.
    QCOMPARE(adjusted.has_value(), !expected.isNull());
    if (adjusted)
        QCOMPARE(*adjusted, expected);
}

void TestNoteSearch::rowDeletion_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("isSource");
    QTest::addColumn<bool>("frameKnown");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("other note") << 2 << false << true << QStringList{"frameFor", "close"};
    QTest::newRow("other note without a window") << 2 << false << false << QStringList{"frameFor", "close"};
    // The fresh note opens behind the panel, which keeps the keyboard.
    QTest::newRow("source note with a window") << 1 << true << true << QStringList{"frameFor", "close", "background"};
    QTest::newRow("source note without a window")
        << 1 << true << false << QStringList{"frameFor", "close", "background"};
}

void TestNoteSearch::rowDeletion()
{
    QFETCH(int, row);
    QFETCH(bool, isSource);
    QFETCH(bool, frameKnown);
    QFETCH(QStringList, calls);

    const auto store = makeStore({"first", "second", "third"});
    FakeRegistry registry(store.get());
    // Both ids are taken before the deletion, because removing a note and adding a fresh one
    // shifts the positions.
    const QUuid source = store->notes().at(1).id;
    const QUuid deleted = store->notes().at(row).id;
    QCOMPARE(deleted == source, isSource);
    if (frameKnown)
        registry.frames.insert(deleted, geo::Rect{100, 500, 400, 300});

    // The frame its window had comes back (for undo).
    const std::optional<geo::Rect> frame = deleteListedNote(*store, registry, deleted, source);
    QCOMPARE(frame, frameKnown ? std::optional(geo::Rect{100, 500, 400, 300}) : std::nullopt);

    QCOMPARE(registry.kinds(), calls);
    QVERIFY(!store->note(deleted));
    // The window closes once its note is gone from the store.
    QCOMPARE(registry.calls.at(calls.indexOf("close")).id, deleted);
    // The registry noted whether the note was still stored when the call came, which proves the
    // order: delete first, then close.
    QVERIFY(!registry.calls.at(calls.indexOf("close")).stored);
    if (!isSource) {
        QCOMPARE(contentsOf(*store).size(), 2);
        return;
    }
    QCOMPARE(registry.calls.first().id, source);
    // A fresh empty note first in the store takes the old window's place.
    QCOMPARE(store->notes().size(), 3);
    const Note fresh = store->notes().first();
    QVERIFY(fresh.content.isEmpty());
    const FakeRegistry::Call open = registry.calls.last();
    QCOMPARE(open.id, fresh.id);
    QVERIFY(open.stored);
    if (frameKnown)
        QCOMPARE(open.frame, std::optional(geo::Rect{100, 620, 320, 180}));
    else
        QVERIFY(!open.frame);
}

// An id that is not in the store must still reach the registry, or a window left open for it would
// stay. The other notes are untouched and no fresh note is made, as this id is not the source.
void TestNoteSearch::deletingAnAlreadyDeletedNoteStillClosesItsWindow()
{
    const auto store = makeStore({"a", "b"});
    FakeRegistry registry(store.get());
    const QUuid gone = QUuid::createUuid();
    deleteListedNote(*store, registry, gone, store->notes().first().id);
    QCOMPARE(registry.kinds(), (QStringList{"frameFor", "close"}));
    QCOMPARE(registry.calls.last().id, gone);
    QCOMPARE(contentsOf(*store), (QStringList{"a", "b"}));
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc include
// after it is needed because the class with Q_OBJECT is defined in this source file, not in a
// header.
QTEST_GUILESS_MAIN(TestNoteSearch)
#include "tst_NoteSearch.moc"
