// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"
#include "allnotes/AllNotesModel.h"
#include "allnotes/HoverFades.h"
#include "allnotes/NoteSearch.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

// Drives an AllNotesModel through changes to a NoteStore kept in memory and checks the rows, roles
// and signals that come out. The row tests read the ids back through the model's roles and compare
// them with a fresh run of the filter over the store, so contents and order are both covered.
// Slots ending in _data feed the slot of the same name, which runs once per data row. Tests that
// need a store build their own, declared before the model so that the model is destroyed first.
// The hover fades and the date text are tested without a store.
class TestAllNotesModel : public QObject
{
    Q_OBJECT
private slots:
    void followsTheStore_data();
    void followsTheStore();
    void randomChangesKeepRowsInStep();
    void changesArriveAsRowChanges();
    void countsCharactersLazilyPerRevision();
    void countsWhatTheNoteShows_data();
    void countsWhatTheNoteShows();
    void reportsTheListedCount();
    void hoverTintsFadeWithoutJumps();
    void dateText_data();
    void dateText();
    void titleMatchesFollowTheSearch();

private:
    static QList<QUuid> listedIDs(const AllNotesModel &model);
    static QList<QUuid> expectedIDs(const NoteStore &store, const QString &search);
};

QList<QUuid> TestAllNotesModel::listedIDs(const AllNotesModel &model)
{
    QList<QUuid> ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        ids.append(model.index(row).data(AllNotesModel::IdRole).toUuid());
        // The row's data is read from the note it names.
        const auto note = model.index(row).data(AllNotesModel::TitleRole).toString();
        // The extra null id makes the list longer than the expected one, so the comparison fails.
        // This relies on the model giving even an empty note a title, "New Note" in the rows
        // below.
        if (note.isEmpty())
            ids.append(QUuid()); // a row whose note could not be found
    }
    return ids;
}

// filterNotes() gives indexes into store.notes(), which are turned into ids in the same order, so
// a comparison with listedIDs() also catches rows in the wrong place.
QList<QUuid> TestAllNotesModel::expectedIDs(const NoteStore &store, const QString &search)
{
    QList<QUuid> ids;
    for (int index : allnotes::filterNotes(store.notes(), search))
        ids.append(store.notes().at(index).id);
    return ids;
}

// Each change is a small command that followsTheStore() splits at the spaces. The first word "to"
// separates the old text from the new, so the old text must not contain that word itself. The
// expected titles stand in store order, with a new note in front.
void TestAllNotesModel::followsTheStore_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("listed");

    const QString all;
    QTest::newRow("new note, no search") << all << "create" << QStringList{"New Note", "alpha", "beta one", "gamma"};
    QTest::newRow("new note, search for it") << "new"
                                             << "create" << QStringList{"New Note"};
    QTest::newRow("new note, other search") << "beta"
                                            << "create" << QStringList{"beta one"};
    QTest::newRow("edit into the results") << "beta"
                                           << "edit gamma to beta two" << QStringList{"beta one", "beta two"};
    QTest::newRow("edit out of the results") << "beta"
                                             << "edit beta one to delta" << QStringList{};
    // The search "a" matches all three notes both before and after the edit, so the row has to
    // change in place and not move.
    QTest::newRow("edit within the results") << "a"
                                             << "edit alpha to zeta" << QStringList{"zeta", "beta one", "gamma"};
    QTest::newRow("delete a listed note") << "a"
                                          << "delete beta one" << QStringList{"alpha", "gamma"};
    QTest::newRow("delete an unlisted note") << "beta"
                                             << "delete gamma" << QStringList{"beta one"};
    QTest::newRow("delete a note not stored") << all << "delete unknown" << QStringList{"alpha", "beta one", "gamma"};
    QTest::newRow("color change") << all << "color alpha" << QStringList{"alpha", "beta one", "gamma"};
}

void TestAllNotesModel::followsTheStore()
{
    QFETCH(QString, search);
    QFETCH(QString, change);
    QFETCH(QStringList, listed);

    const auto store = makeStore({"alpha", "beta one", "gamma"});
    AllNotesModel model(store.get());
    // Checks the model's own consistency whenever it signals a change, and reports a breach as a
    // failure of this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSearchText(search);

    const auto idOf = [&](const QString &content) {
        for (const Note &note : store->notes()) {
            if (note.content == content)
                return note.id;
        }
        // No note has this text, as in "delete unknown": a fresh id stands for a note the store
        // does not hold.
        return QUuid::createUuid();
    };
    const QStringList words = change.split(' ');
    if (change == "create") {
        store->createNote();
    } else if (words.first() == "edit") {
        const qsizetype to = words.indexOf("to");
        // For "edit beta one to delta", "to" is word 3: the two words from 1 on give "beta one"
        // and the words from 4 on give "delta".
        store->update(idOf(words.mid(1, to - 1).join(' ')), words.mid(to + 1).join(' '));
    } else if (words.first() == "delete") {
        store->deleteNote(idOf(words.mid(1).join(' ')));
    } else if (words.first() == "color") {
        store->update(idOf(words.at(1)), NoteColor::Teal);
    }

    QStringList titles;
    for (int row = 0; row < model.rowCount(); ++row)
        titles.append(model.index(row).data(AllNotesModel::TitleRole).toString());
    QCOMPARE(titles, listed);
    // The titles above check the result against the table; this checks it against the filter, by
    // id.
    QCOMPARE(listedIDs(model), expectedIDs(*store, search));
}

// Any sequence of store changes leaves the rows exactly where a fresh filter
// would put them, and the model consistent throughout.
void TestAllNotesModel::randomChangesKeepRowsInStep()
{
    // A fixed seed gives the same sequence on every run, so a failing step can be reproduced.
    QRandomGenerator random(20240611);
    // Includes an empty text, mixed case, a text that contains another one, and a heading marker
    // without any words.
    const QStringList words{"apple", "Banana", "cherry pie", "", "date", "apple cake", "#  ", "fig"};
    const auto store = makeStore({"apple", "banana", "fig"});
    AllNotesModel model(store.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList searches{"", "apple", "a", "new", "xyz"};
    // The search is picked anew at steps 0, 50 and so on up to 350, so each choice has to hold
    // through 50 changes.
    for (int step = 0; step < 400; ++step) {
        if (step % 50 == 0)
            model.setSearchText(searches.at(random.bounded(int(searches.size()))));
        const int size = int(store->notes().size());
        switch (random.bounded(3)) {
        case 0: {
            const Note note = store->createNote();
            // About half of the new notes stay empty, so untitled rows are mixed in with the
            // others.
            if (random.bounded(2))
                store->update(note.id, words.at(random.bounded(int(words.size()))));
            break;
        }
        case 1:
            if (size > 0)
                store->update(store->notes().at(random.bounded(size)).id, words.at(random.bounded(int(words.size()))));
            break;
        default:
            if (size > 0) {
                // The id is copied out first, since deleting changes the list it is read from.
                const QUuid id = store->notes().at(random.bounded(size)).id;
                store->deleteNote(id);
            }
            break;
        }
        // Checked after each single change, so the test stops at the very step that put the rows
        // out of order.
        QCOMPARE(listedIDs(model), expectedIDs(*store, model.searchText()));
    }
}

// Store changes reach a view as single-row changes, not as a reset that
// would lose its scroll position and current row.
void TestAllNotesModel::changesArriveAsRowChanges()
{
    const auto store = makeStore({"one", "two", "three"});
    AllNotesModel model(store.get());
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // The store now holds the new note, one, two and three, which makes "two" row 2 and "three"
    // row 3 in the checks below.
    store->createNote();
    store->update(store->notes().at(2).id, QStringLiteral("two, edited"));
    const QUuid three = store->notes().at(3).id;
    store->deleteNote(three);

    QCOMPARE(resets.count(), 0);
    QCOMPARE(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first row inserted; the new note belongs at the front. The
    // same argument of rowsRemoved is read further down.
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    QVERIFY(!changed.isEmpty());
    // One edit may be announced by more than one signal, but each must cover row 2 alone, from its
    // first index to its last.
    for (const auto &args : changed) {
        QCOMPARE(args.at(0).value<QModelIndex>().row(), 2);
        QCOMPARE(args.at(1).value<QModelIndex>().row(), 2);
    }
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().at(1).toInt(), 3);

    model.setSearchText(QStringLiteral("two"));
    // A new search may replace all rows at once, so here a reset is expected, and exactly one.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 1);
}

void TestAllNotesModel::countsCharactersLazilyPerRevision()
{
    QStringList contents;
    // Note 42 is "note 42 " three times: 24 characters stored, 23 once the trailing space is
    // trimmed.
    for (int i = 0; i < 10000; ++i)
        contents.append(QStringLiteral("note %1 ").arg(i).repeated(3));
    const auto store = makeStore(contents);
    AllNotesModel model(store.get());
    QCOMPARE(model.rowCount(), 10000);
    // Filling 10000 rows must not count any of them; counting waits until a row is asked for.
    QCOMPARE(model.characterCountsComputed(), 0);

    const QModelIndex row = model.index(42);
    // the note shows its text without the trailing space
    const int expected = int(store->notes().at(42).content.trimmed().size());
    QCOMPARE(row.data(AllNotesModel::CharacterCountRole).toInt(), expected);
    QCOMPARE(row.data(AllNotesModel::CharacterCountTextRole).toString(), QStringLiteral("%1 characters").arg(expected));
    // Both roles were read, yet only one count was made, so the text reuses the number.
    QCOMPARE(model.characterCountsComputed(), 1);

    // An edit is a new revision: counted again, once.
    store->update(store->notes().at(42).id, QString::fromUtf8("e\u0301t\u00E9 \U0001F600"));
    // Five characters as a reader sees them: e with its combining accent, t, é, the space and the
    // emoji. The string itself is 7 UTF-16 units long, as the accent is a unit of its own and the
    // emoji takes two.
    QCOMPARE(model.index(42).data(AllNotesModel::CharacterCountRole).toInt(), 5);
    QCOMPARE(model.index(42).data(AllNotesModel::CharacterCountRole).toInt(), 5);
    QCOMPARE(model.characterCountsComputed(), 2);

    // A new note in front moves every row; counts stay with their notes.
    store->createNote();
    QCOMPARE(model.index(43).data(AllNotesModel::CharacterCountRole).toInt(), 5);
    QCOMPARE(model.index(0).data(AllNotesModel::CharacterCountRole).toInt(), 0);
    // Still 2: the moved note kept its count, and the empty new note gave 0 without adding to the
    // tally.
    QCOMPARE(model.characterCountsComputed(), 2);
}

// A row counts a note as the note itself does: what a reader sees of its
// Markdown, not the markers.
void TestAllNotesModel::countsWhatTheNoteShows_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("bold") << QStringLiteral("**bold**") << 4 << QStringLiteral("4 characters");
    // Only "Title" and "task" count, 5 and 4; the markers and the line breaks between them do not.
    QTest::newRow("heading and task") << QStringLiteral("# Title\n\n- [ ] task") << 9 << QStringLiteral("9 characters");
    QTest::newRow("tab-indented code") << QStringLiteral("\tcode") << 4 << QStringLiteral("4 characters");
    QTest::newRow("link") << QStringLiteral("[link](https://example.com/a/b)") << 4 << QStringLiteral("4 characters");
    // The quote and emphasis markers fall away and leave one letter, which also checks the
    // singular "character".
    QTest::newRow("one") << QStringLiteral("> *a*") << 1 << QStringLiteral("1 character");
}

void TestAllNotesModel::countsWhatTheNoteShows()
{
    QFETCH(QString, content);
    QFETCH(int, count);
    QFETCH(QString, text);
    const auto store = makeStore({content});
    AllNotesModel model(store.get());
    QCOMPARE(model.index(0).data(AllNotesModel::CharacterCountRole).toInt(), count);
    QCOMPARE(model.index(0).data(AllNotesModel::CharacterCountTextRole).toString(), text);
}

void TestAllNotesModel::reportsTheListedCount()
{
    const auto store = makeStore({"red", "green", "blue"});
    AllNotesModel model(store.get());
    QSignalSpy counts(&model, &AllNotesModel::listedCountChanged);

    // The list starts with three rows, and each step below notes what is left in it.
    model.setSearchText(QStringLiteral("re"));   // red, green
    model.setSearchText(QStringLiteral("ree"));  // green
    model.setSearchText(QStringLiteral("reen")); // green: same count, no report
    const QUuid green = store->notes().at(1).id;
    store->deleteNote(green);       // green gone
    model.setSearchText(QString()); // red, blue
    QList<int> reported;
    for (const auto &args : counts)
        reported.append(args.at(0).toInt());
    // Five changes but four reports, because going from "ree" to "reen" leaves the count at 1.
    QCOMPARE(reported, (QList<int>{2, 1, 0, 2}));
}

// Runs on real time with a fade of 150 ms, so the values on the way are checked against loose
// bounds and the end values are waited for with QTRY_ macros, which keep the event loop running.
void TestAllNotesModel::hoverTintsFadeWithoutJumps()
{
    HoverFades fades(150, QEasingCurve::OutCubic);
    const QUuid row = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    QCOMPARE(fades.value(row), 0.0);

    fades.setTarget(row, true);
    QVERIFY(fades.value(row) < 1.0); // fades in, does not appear at once
    QTRY_VERIFY(fades.value(row) > 0.2);
    // Turned back midway: it leaves from where it is, not from full or none.
    const qreal midway = fades.value(row);
    fades.setTarget(row, false);
    const qreal after = fades.value(row);
    // Some time may pass between the two readings, hence the margin. A jump to none would fail the
    // first bound, and a jump to full from a little over 0.2 would differ by nearly 0.8 and fail
    // the second.
    QVERIFY2(after > 0.1 && std::abs(after - midway) < 0.3, qPrintable(QString::number(after)));
    QTRY_COMPARE(fades.value(row), 0.0);

    fades.setTarget(other, true);
    QTRY_COMPARE(fades.value(other), 1.0);
    // Each id has its own value: fading one row in must leave the other at rest.
    QCOMPARE(fades.value(row), 0.0);
    // Settled: the timer stops until the next change.
    QTRY_VERIFY(!fades.isAnimating());
    fades.setTarget(other, false);
    QVERIFY(fades.isAnimating());
    QTRY_COMPARE(fades.value(other), 0.0);
}

// All rows are judged against 15 June 2026, 18:30, the moment that dateText() passes as now.
void TestAllNotesModel::dateText_data()
{
    QTest::addColumn<QDateTime>("changed");
    QTest::addColumn<QString>("text");
    const QTime noon(12, 0);
    QTest::newRow("today: the time") << QDateTime(QDate(2026, 6, 15), QTime(9, 5)) << "09:05";
    // Less than 19 hours before that moment, yet shown as a day: the calendar date decides, not
    // the time passed.
    QTest::newRow("yesterday: the day") << QDateTime(QDate(2026, 6, 14), QTime(23, 59)) << "14 Jun";
    QTest::newRow("this year") << QDateTime(QDate(2026, 1, 1), noon) << "1 Jan";
    QTest::newRow("last year: with the year") << QDateTime(QDate(2025, 12, 31), noon) << "31 Dec 2025";
    // A year other than the current one is written out, whether it lies behind or ahead.
    QTest::newRow("the future (another clock)") << QDateTime(QDate(2027, 2, 3), noon) << "3 Feb 2027";
}

void TestAllNotesModel::dateText()
{
    QFETCH(QDateTime, changed);
    QFETCH(QString, text);
    // Month names and the order of day and month depend on the default locale, so it is fixed for
    // the comparison and set back to the system's afterwards.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QCOMPARE(AllNotesModel::dateText(changed, QDateTime(QDate(2026, 6, 15), QTime(18, 30))), text);
    QLocale::setDefault(QLocale::system());
}

void TestAllNotesModel::titleMatchesFollowTheSearch()
{
    const auto store = makeStore({"Wi-Fi at the café\nrouter in the hall", "hall of fame"});
    AllNotesModel model(store.get());
    model.setSearchText("cafe wifi");
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex row = model.index(0);
    // Each pair is a start and a length in the title: "Wi-Fi" at 0 with 5 characters, hyphen
    // included, and "café" at 13 with 4. The search gives the words in the other order, without
    // hyphen or accent, and the matches still come in title order.
    QCOMPARE(row.data(AllNotesModel::TitleMatchesRole).value<QList<QPoint>>(), (QList<QPoint>{{0, 5}, {13, 4}}));
    // Both words were found in the title, so no line from further down is needed to explain the
    // match.
    QVERIFY(row.data(AllNotesModel::SnippetRole).toString().isEmpty());
    model.setSearchText("hall");
    QCOMPARE(model.rowCount(), 2);
    // Found under the title: the line that holds it.
    QCOMPARE(model.index(0).data(AllNotesModel::SnippetRole).toString(), QString("router in the hall"));
    // Positions count from the start of the snippet, not of the note: "router in the " is 14
    // characters long.
    QCOMPARE(model.index(0).data(AllNotesModel::SnippetMatchesRole).value<QList<QPoint>>(), (QList<QPoint>{{14, 4}}));
    QCOMPARE(model.index(1).data(AllNotesModel::TitleMatchesRole).value<QList<QPoint>>(), (QList<QPoint>{{0, 4}}));
}

// Runs on a QCoreApplication, so no display is needed, while the event loop that the fades' timer
// depends on is still there. The moc file is included below because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAllNotesModel)
#include "tst_AllNotesModel.moc"
