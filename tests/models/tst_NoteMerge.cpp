// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/NoteMerge.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QUuid idOf(char letter)
{
    return QUuid(u"%1%1%1%1%1%1%1%1-0000-4000-8000-000000000000"_s.arg(QChar(letter)));
}

// A note named by a letter (a hex digit): its text, colour and update time.
Note n(char letter, const QString &text, NoteColor color = NoteColor::Default, double updated = 10)
{
    return Note(idOf(letter), text, color, 1, updated);
}

// The conflict copies get these ids, in turn.
QUuid copyId(int k)
{
    return QUuid(u"cccccccc-0000-4000-8000-%1"_s.arg(k, 12, 10, QChar(u'0')));
}

Note copyOf(int k, const Note &disk)
{
    return Note(copyId(k), disk.content, disk.noteColor, disk.createdAt, disk.updatedAt);
}

using Notes = QList<Note>;
using Ids = QList<QUuid>;

} // namespace

class NoteMergeTest : public QObject
{
    Q_OBJECT
private slots:
    void merge_data();
    void merge();
    void staleVersions_data();
    void staleVersions();
    void copiesGetFreshIdsEachTime();
    void largeListsMergeInOnePass();
};

void NoteMergeTest::merge_data()
{
    QTest::addColumn<Notes>("base");
    QTest::addColumn<Notes>("ours");
    QTest::addColumn<Notes>("disk");
    QTest::addColumn<QSet<QUuid>>("editing");
    QTest::addColumn<Notes>("expected");
    QTest::addColumn<Ids>("added");
    QTest::addColumn<Ids>("removed");
    QTest::addColumn<Ids>("updated");

    const Note a = n('a', u"apples"_s);
    const Note b = n('b', u"bread"_s);
    const Note c = n('c', u"cheese"_s);
    const Note aDisk = n('a', u"apples and pears"_s, NoteColor::Default, 20);
    const Note aOurs = n('a', u"apples, 3 kg"_s, NoteColor::Default, 30);
    const Note aBlue = n('a', u"apples"_s, NoteColor::Blue, 20);
    const Note fresh = n('f', u"from the laptop"_s);
    const Note here = n('d', u"typed here"_s);
    const QSet<QUuid> none;

    QTest::newRow("nothing changed") << Notes{a, b} << Notes{a, b} << Notes{a, b} << none << Notes{a, b} << Ids{}
                                     << Ids{} << Ids{};
    QTest::newRow("changed only on disk: disk version")
        << Notes{a, b} << Notes{a, b} << Notes{aDisk, b} << none << Notes{aDisk, b} << Ids{} << Ids{} << Ids{a.id};
    QTest::newRow("changed only here: ours")
        << Notes{a, b} << Notes{aOurs, b} << Notes{a, b} << none << Notes{aOurs, b} << Ids{} << Ids{} << Ids{};
    QTest::newRow("text changed on both sides: ours kept, disk version added")
        << Notes{a, b} << Notes{aOurs, b} << Notes{aDisk, b} << none << Notes{copyOf(1, aDisk), aOurs, b}
        << Ids{copyId(1)} << Ids{} << Ids{};
    QTest::newRow("same text on both sides: one note, later time")
        << Notes{a} << Notes{n('a', u"apples and pears"_s, NoteColor::Default, 30)} << Notes{aDisk} << none
        << Notes{n('a', u"apples and pears"_s, NoteColor::Default, 30)} << Ids{} << Ids{} << Ids{};
    QTest::newRow("text here, colour on disk: both kept in one note")
        << Notes{a} << Notes{aOurs} << Notes{aBlue} << none << Notes{n('a', u"apples, 3 kg"_s, NoteColor::Blue, 30)}
        << Ids{} << Ids{} << Ids{a.id};
    QTest::newRow("colour changed on both sides: ours")
        << Notes{a} << Notes{n('a', u"apples"_s, NoteColor::Rose, 30)} << Notes{aBlue} << none
        << Notes{n('a', u"apples"_s, NoteColor::Rose, 30)} << Ids{} << Ids{} << Ids{};
    QTest::newRow("added on disk at the front") << Notes{a, b} << Notes{a, b} << Notes{fresh, a, b} << none
                                                << Notes{fresh, a, b} << Ids{fresh.id} << Ids{} << Ids{};
    QTest::newRow("added on disk between two notes") << Notes{a, b} << Notes{a, b} << Notes{a, fresh, b} << none
                                                     << Notes{a, fresh, b} << Ids{fresh.id} << Ids{} << Ids{};
    const Note zero(QUuid(), u"all-zero id"_s, NoteColor::Default, 1, 1);
    QTest::newRow("added on disk with an all-zero id, after a note")
        << Notes{a, b} << Notes{a, b} << Notes{a, zero, b} << none << Notes{a, zero, b} << Ids{zero.id} << Ids{}
        << Ids{};
    QTest::newRow("added on both sides") << Notes{a} << Notes{here, a} << Notes{fresh, a} << none
                                         << Notes{fresh, here, a} << Ids{fresh.id} << Ids{} << Ids{};
    QTest::newRow("deleted on disk, unchanged here: deleted")
        << Notes{a, b, c} << Notes{a, b, c} << Notes{a, c} << none << Notes{a, c} << Ids{} << Ids{b.id} << Ids{};
    QTest::newRow("deleted on disk, changed here: ours kept")
        << Notes{a, b} << Notes{aOurs, b} << Notes{b} << none << Notes{aOurs, b} << Ids{} << Ids{} << Ids{};
    QTest::newRow("deleted on disk while it has the keyboard, unchanged: deleted")
        << Notes{a, b} << Notes{a, b} << Notes{b} << QSet<QUuid>{a.id} << Notes{b} << Ids{} << Ids{a.id} << Ids{};
    QTest::newRow("deleted on disk while typed in: kept")
        << Notes{a, b} << Notes{aOurs, b} << Notes{b} << QSet<QUuid>{a.id} << Notes{aOurs, b} << Ids{} << Ids{}
        << Ids{};
    QTest::newRow("text changed on disk while typed in: both kept")
        << Notes{a, b} << Notes{a, b} << Notes{aDisk, b} << QSet<QUuid>{a.id} << Notes{copyOf(1, aDisk), a, b}
        << Ids{copyId(1)} << Ids{} << Ids{};
    QTest::newRow("colour changed on disk while typed in: taken, text untouched")
        << Notes{a} << Notes{a} << Notes{aBlue} << QSet<QUuid>{a.id} << Notes{aBlue} << Ids{} << Ids{} << Ids{a.id};
    QTest::newRow("typing elsewhere does not hold back a disk change")
        << Notes{a, b} << Notes{a, b} << Notes{aDisk, b} << QSet<QUuid>{b.id} << Notes{aDisk, b} << Ids{} << Ids{}
        << Ids{a.id};
    QTest::newRow("deleted here, unchanged on disk: stays deleted")
        << Notes{a, b} << Notes{b} << Notes{a, b} << none << Notes{b} << Ids{} << Ids{} << Ids{};
    QTest::newRow("deleted here, changed on disk: the edit comes back")
        << Notes{a, b} << Notes{b} << Notes{aDisk, b} << none << Notes{aDisk, b} << Ids{a.id} << Ids{} << Ids{};
    QTest::newRow("on both sides, unknown to the base, different text")
        << Notes{} << Notes{aOurs} << Notes{aDisk} << none << Notes{copyOf(1, aDisk), aOurs} << Ids{copyId(1)} << Ids{}
        << Ids{};
    QTest::newRow("on both sides, unknown to the base, same text")
        << Notes{} << Notes{a} << Notes{a} << none << Notes{a} << Ids{} << Ids{} << Ids{};
    QTest::newRow("reordered on disk: our order stands")
        << Notes{a, b, c} << Notes{a, b, c} << Notes{c, b, a} << none << Notes{a, b, c} << Ids{} << Ids{} << Ids{};
    QTest::newRow("all at once") << Notes{a, b, c} << Notes{here, aOurs, b, c} << Notes{aDisk, fresh, c} << none
                                 << Notes{here, copyOf(1, aDisk), aOurs, fresh, c} << Ids{fresh.id, copyId(1)}
                                 << Ids{b.id} << Ids{};
}

void NoteMergeTest::merge()
{
    QFETCH(Notes, base);
    QFETCH(Notes, ours);
    QFETCH(Notes, disk);
    QFETCH(QSet<QUuid>, editing);
    QFETCH(Notes, expected);
    QFETCH(Ids, added);
    QFETCH(Ids, removed);
    QFETCH(Ids, updated);

    int k = 0;
    const notemerge::Result r = notemerge::merge(base, ours, disk, editing, [&k] { return copyId(++k); });
    QCOMPARE(r.notes, expected);
    QCOMPARE(r.added, added);
    QCOMPARE(r.removed, removed);
    QCOMPARE(r.updated, updated);
    Ids copies;
    for (const QUuid &id : added) {
        if (id.toString().startsWith(u"{cccccccc"_s))
            copies.append(id);
    }
    QCOMPARE(r.copies, copies);
}

void NoteMergeTest::staleVersions_data()
{
    QTest::addColumn<Notes>("base");
    QTest::addColumn<Notes>("ours");
    QTest::addColumn<Notes>("disk");
    QTest::addColumn<Notes>("known");
    QTest::addColumn<Notes>("expected");
    QTest::addColumn<Ids>("added");
    QTest::addColumn<Ids>("removed");

    const Note a = n('a', u"apples"_s);
    const Note aOurs = n('a', u"apples, 3 kg"_s, NoteColor::Default, 30);
    const Note aLater = n('a', u"apples, 4 kg"_s, NoteColor::Default, 40);
    const Note aOld = n('a', u"apple"_s, NoteColor::Default, 5);
    const Note aBlue = n('a', u"apples"_s, NoteColor::Blue, 20);
    const Note b = n('b', u"bread"_s);
    const Note c = n('c', u"cheese"_s);

    QTest::newRow("an old copy of a note changed here since: ours stands")
        << Notes{aOurs, b} << Notes{aOurs, b} << Notes{a, b} << Notes{a, aOurs, b} << Notes{aOurs, b} << Ids{} << Ids{};
    QTest::newRow("an old colour we had: ours stands")
        << Notes{aBlue} << Notes{aBlue} << Notes{a} << Notes{a, aBlue} << Notes{aBlue} << Ids{} << Ids{};
    QTest::newRow("an old copy of a note deleted here: stays deleted")
        << Notes{b} << Notes{b} << Notes{a, b} << Notes{a, b} << Notes{b} << Ids{} << Ids{};
    QTest::newRow("an old file lacks a note made here since: kept")
        << Notes{aOurs, c, b} << Notes{aOurs, c, b} << Notes{a, b} << Notes{a, aOurs, b, c} << Notes{aOurs, c, b}
        << Ids{} << Ids{};
    QTest::newRow("a current file lacks a note: deleted there")
        << Notes{aOurs, c, b} << Notes{aOurs, c, b} << Notes{aOurs, b} << Notes{a, aOurs, b, c} << Notes{aOurs, b}
        << Ids{} << Ids{c.id};
    QTest::newRow("a newer version from elsewhere: taken")
        << Notes{aOurs} << Notes{aOurs} << Notes{aLater} << Notes{a, aOurs} << Notes{aLater} << Ids{} << Ids{};
    QTest::newRow("an older text nobody remembers: both kept")
        << Notes{aOurs} << Notes{aOurs} << Notes{aOld} << Notes{} << Notes{copyOf(1, aOld), aOurs} << Ids{copyId(1)}
        << Ids{};
    QTest::newRow("an older text nobody remembers, in a file without a newer note: all kept")
        << Notes{aOurs, c} << Notes{aOurs, c} << Notes{aOld} << Notes{} << Notes{copyOf(1, aOld), aOurs, c}
        << Ids{copyId(1)} << Ids{};
    QTest::newRow("an old copy beside a real edit elsewhere: the edit taken, ours kept")
        << Notes{aOurs, b} << Notes{aOurs, b} << Notes{a, n('b', u"bread, brown"_s, NoteColor::Default, 50)}
        << Notes{a, aOurs, b} << Notes{aOurs, n('b', u"bread, brown"_s, NoteColor::Default, 50)} << Ids{} << Ids{};
}

void NoteMergeTest::staleVersions()
{
    QFETCH(Notes, base);
    QFETCH(Notes, ours);
    QFETCH(Notes, disk);
    QFETCH(Notes, known);
    QFETCH(Notes, expected);
    QFETCH(Ids, added);
    QFETCH(Ids, removed);

    int k = 0;
    const notemerge::Result r = notemerge::merge(
        base, ours, disk, {}, [&k] { return copyId(++k); }, [&known](const Note &v) { return known.contains(v); });
    QCOMPARE(r.notes, expected);
    QCOMPARE(r.added, added);
    QCOMPARE(r.removed, removed);
}

void NoteMergeTest::copiesGetFreshIdsEachTime()
{
    // Without an id source, every copy gets a new random id.
    const Note a = n('a', u"x"_s);
    const Note ours = n('a', u"ours"_s);
    const Note disk = n('a', u"disk"_s);
    const auto first = notemerge::merge({a}, {ours}, {disk});
    const auto second = notemerge::merge({a}, {ours}, {disk});
    QCOMPARE(first.copies.size(), 1);
    QCOMPARE(second.copies.size(), 1);
    QVERIFY(!first.copies.first().isNull());
    QVERIFY(first.copies.first() != second.copies.first());
    QVERIFY(first.copies.first() != a.id);
    QCOMPARE(first.notes.first().content, u"disk"_s);
}

void NoteMergeTest::largeListsMergeInOnePass()
{
    // Many notes arriving at once keep the disk's order among themselves.
    Notes base{n('a', u"a"_s)};
    Notes disk = base;
    for (int i = 0; i < 5000; ++i)
        disk.append(Note(QUuid::createUuid(), QString::number(i), NoteColor::Default, 1, 1));
    const auto r = notemerge::merge(base, base, disk);
    QCOMPARE(r.notes, disk);
    QCOMPARE(r.added.size(), 5000);
}

QTEST_GUILESS_MAIN(NoteMergeTest)
#include "tst_NoteMerge.moc"
