// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeRegistry.h"
#include "StoreFixture.h"
#include "allnotes/AllNotesWindowController.h"
#include "allnotes/NoteSearch.h"
#include "allnotes/PanelLayout.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace allnotes;

class TestNoteSearch : public QObject
{
    Q_OBJECT
private slots:
    void filter_data();
    void filter();
    void filterMatchesTheTitleAndContentRule();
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
    QTest::newRow("umlaut does not match plain u") << QStringList{"Muller", "Müller"} << "ü"
                                                   << "de_DE" << QList<int>{1};
    QTest::newRow("plain u does not match umlaut") << QStringList{"Muller", "Müller"} << "mul"
                                                   << "de_DE" << QList<int>{0};
    QTest::newRow("umlaut case folds") << QStringList{"MÜLLER", "Muller"} << "müller"
                                       << "de_DE" << QList<int>{0};
    QTest::newRow("accent kept") << QStringList{"cafe", "café", "CAFÉ"} << "café"
                                 << "fr_FR" << QList<int>{1, 2};
    // Combining marks and precomposed letters are one text (compared in NFC).
    QTest::newRow("combining accent finds precomposed") << QStringList{"cafe", "caf\u00e9", "CAF\u00c9"} << "cafe\u0301"
                                                        << "fr_FR" << QList<int>{1, 2};
    QTest::newRow("precomposed finds combining accent")
        << QStringList{"cafe", "cafe\u0301", "CAFE\u0301"} << "caf\u00e9"
        << "fr_FR" << QList<int>{1, 2};
    QTest::newRow("plain e does not match a combined accent")
        << QStringList{"cafe\u0301 au lait", "cafe noir"} << "cafe"
        << "fr_FR" << QList<int>{1};
    QTest::newRow("two marks in either order")
        << QStringList{"vi\u1ec7t", "vie\u0302\u0323t", "viet", "vi\u00eat"} << "vie\u0323\u0302t"
        << "vi_VN" << QList<int>{0, 1};
    QTest::newRow("hangul jamo find the syllable")
        << QStringList{"\ud55c\uad6d", "\u1112\u1161\u11ab\uad6d", "\u1112"} << "\u1112\u1161\u11ab"
        << "ko_KR" << QList<int>{0, 1};
    QTest::newRow("combining accent early or late in a long note")
        << QStringList{"cafe\u0301 0123456789abcdef", "0123456789abcdefg cafe\u0301", "0123456789abcdef cafe"}
        << "caf\u00e9"
        << "fr_FR" << QList<int>{0, 1};
    QTest::newRow("turkish capital I with combining dot") << QStringList{"I\u0307STANBUL", "ISTANBUL"} << "istanbul"
                                                          << "tr_TR" << QList<int>{0};
    QTest::newRow("greek final sigma folds") << QStringList{"ΣΟΦΟΣ", "other"} << "σοφος"
                                             << "el_GR" << QList<int>{0};
    QTest::newRow("single space") << QStringList{"one", "two words", "tab\there", "line\nbreak", "", "trailing "} << " "
                                  << "en_US" << QList<int>{1, 4, 5}; // the empty note's title is "New Note"
    QTest::newRow("trailing space is kept") << QStringList{"cat", "cat food", "concat", "the cat\nsat"} << "cat "
                                            << "en_US" << QList<int>{1};
    QTest::newRow("leading space is kept") << QStringList{"cat", "con cat", "catalog"} << " cat"
                                           << "en_US" << QList<int>{1};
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
    QTest::newRow("store order kept, no ranking")
        << QStringList{"the apple tree", "apple", "pineapple apple", "pear"} << "apple"
        << "en_US" << QList<int>{0, 1, 2};
    QTest::newRow("markup is searched as written") << QStringList{"**bold** word", "bold"} << "**b"
                                                   << "en_US" << QList<int>{0};
    QTest::newRow("turkish dotted capital I") << QStringList{"İSTANBUL", "ISTANBUL"} << "istanbul"
                                              << "tr_TR" << QList<int>{0};
    QTest::newRow("turkish dotless capital I") << QStringList{"ISPARTA", "İSPARTA"} << "ısparta"
                                               << "tr_TR" << QList<int>{0};
    QTest::newRow("english capital I") << QStringList{"ISTANBUL", "ısparta"} << "istanbul"
                                       << "en_US" << QList<int>{0};
}

void TestNoteSearch::filter()
{
    QFETCH(QStringList, contents);
    QFETCH(QString, search);
    QFETCH(QString, locale);
    QFETCH(QList<int>, expected);

    const auto store = makeStore(contents);
    QCOMPARE(contentsOf(*store), contents);
    QCOMPARE(filterNotes(store->notes(), search, QLocale(locale)), expected);
}

// Content is searched before the title, so the title is only built when the
// text could be in the fallback title; check that this gives what searching
// title then content gives, over titles of every kind.
void TestNoteSearch::filterMatchesTheTitleAndContentRule()
{
    const QStringList contents{"",
                               "  ",
                               "# ",
                               "#",
                               "## Heading",
                               "###### six",
                               "####### seven",
                               "\n\nLater line",
                               "Title\r\nBody",
                               "\t Hello world  ",
                               "New Note",
                               "new notes"};
    const auto store = makeStore(contents);
    const QStringList searches{"new",   "New Note", "ew no", "#",  "heading", " ",    "  ",
                               "Hello", "e",        "seven", "\r", "line",    "note", "x"};
    for (const QString &search : searches) {
        QList<int> expected;
        for (int i = 0; i < store->notes().size(); ++i) {
            const Note &note = store->notes().at(i);
            if (note.title().contains(search, Qt::CaseInsensitive)
                || note.content.contains(search, Qt::CaseInsensitive))
                expected.append(i);
        }
        QVERIFY2(filterNotes(store->notes(), search, QLocale(QLocale::English)) == expected, qPrintable(search));
    }
}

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
    QTest::newRow("case bit on a non-letter") << "xxxxxxxxxxxx\\"
                                              << "|" << false;
    QTest::newRow("at and backtick are not a pair") << "xxxxxxxxxx`xx"
                                                    << "@" << false;
    QTest::newRow("digit") << "order 66 shipped"
                           << "66 s" << true;
    QTest::newRow("space") << "nospacehereatall"
                           << " " << false;
    QTest::newRow("kelvin sign folds to k") << QString::fromUtf8("xxxxxxxxxx\u212Aey") << "key" << true;
    QTest::newRow("long s folds to s") << QString::fromUtf8("xxxxxxxxxx\u017Fun") << "SUN" << true;
    QTest::newRow("non-ascii first letter") << QString::fromUtf8("xxxxxxxxÜBER") << QString::fromUtf8("über") << true;
    QTest::newRow("astral letters fold") << QString::fromUtf8("xxxxxxxxxx\U00010400") << QString::fromUtf8("\U00010428")
                                         << true;
    QTest::newRow("match straddles a block") << QStringLiteral("0123456Hello") << "hello" << true;
    QTest::newRow("last possible start") << QStringLiteral("abcdefghijklmnopq") << "PQ" << true;
    QTest::newRow("long text, absent") << longText << "zzyzx" << false;
    QTest::newRow("long text, present late") << longText + "Zzyzx"
                                             << "zzyzx" << true;
}

void TestNoteSearch::fastContainsAgreesWithQt()
{
    QFETCH(QString, haystack);
    QFETCH(QString, needle);
    QFETCH(bool, found);
    QCOMPARE(QStringView(haystack).contains(needle, Qt::CaseInsensitive), found);
    QCOMPARE(containsIgnoringCase(haystack, needle), found);
}

void TestNoteSearch::fastContainsAgreesWithQtOnRandomText()
{
    // Letters in both cases, neighbours of the case bit, non-ASCII units that
    // fold to ASCII and away from it, and a surrogate pair.
    const QString alphabet = QString::fromUtf8("aAbBkK sS@`[{\u212A\u017F\u00E9\u00C9\u0131\u0130\U00010400\U00010428");
    QList<QString> units;
    for (qsizetype i = 0; i < alphabet.size(); ++i) {
        if (alphabet.at(i).isHighSurrogate()) {
            units.append(alphabet.mid(i, 2));
            ++i;
        } else {
            units.append(alphabet.mid(i, 1));
        }
    }
    QRandomGenerator random(99);
    const auto text = [&](int length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s += units.at(random.bounded(int(units.size())));
        return s;
    };
    for (int round = 0; round < 20000; ++round) {
        const QString haystack = text(random.bounded(40));
        const QString needle = text(1 + random.bounded(3));
        const bool expected = QStringView(haystack).contains(needle, Qt::CaseInsensitive);
        if (containsIgnoringCase(haystack, needle) != expected)
            QFAIL(qPrintable(QStringLiteral("\"%1\" in \"%2\"").arg(needle, haystack)));
    }
}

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
    QTest::newRow("huge") << 100000000 << 240;
}

void TestNoteSearch::panelHeight()
{
    QFETCH(int, listed);
    QFETCH(int, height);
    QCOMPARE(allnotes::panelHeight(listed), height);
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
    QTest::newRow("beyond the maximum when at it") << tall << 500.0 << QRect();
    QTest::newRow("one point is ignored") << QRect(0, 0, 280, 108) << 109.0 << QRect();
    QTest::newRow("one point down is ignored") << QRect(0, 0, 280, 108) << 107.0 << QRect();
    QTest::newRow("a point and a half counts") << QRect(0, 0, 280, 108) << 106.5 << QRect(0, 0, 280, 107);
    QTest::newRow("not a number") << tall << qQNaN() << QRect();
}

void TestNoteSearch::heightAdjustment()
{
    QFETCH(QRect, current);
    QFETCH(double, requested);
    QFETCH(QRect, expected);
    const auto adjusted = heightAdjusted(current, requested);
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
    QTest::newRow("source note with a window") << 1 << true << true << QStringList{"frameFor", "close", "open"};
    QTest::newRow("source note without a window") << 1 << true << false << QStringList{"frameFor", "close", "open"};
}

void TestNoteSearch::rowDeletion()
{
    QFETCH(int, row);
    QFETCH(bool, isSource);
    QFETCH(bool, frameKnown);
    QFETCH(QStringList, calls);

    const auto store = makeStore({"first", "second", "third"});
    FakeRegistry registry(store.get());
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

QTEST_GUILESS_MAIN(TestNoteSearch)
#include "tst_NoteSearch.moc"
