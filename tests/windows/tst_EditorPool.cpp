// SPDX-License-Identifier: GPL-3.0-or-later
// Live editors go where the user is, never more than the pool's limit, and a
// note's page is handed on only once the note is drawn natively again.

#include "windows/EditorPool.h"

#include "support/FakeEditorPage.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The number sits in the id's first field, where names() reads it back. Scripts count from 1, as 0
// would make the null id.
QUuid idOf(int n)
{
    return QUuid(uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Keeps the order given, so comparing the text also checks which note was used last.
QString names(const std::vector<QUuid> &ids)
{
    QStringList out;
    for (const QUuid &id : ids)
        out << QString::number(id.data1);
    return out.join(u' ');
}

// The factory captures this object, so it must outlive the pool; the tests declare it first for
// that reason. The raw pointers in pages own nothing, as each page is handed over in a unique_ptr.
struct Counted
{
    int made = 0;
    std::vector<FakeEditorPage *> pages;
    EditorPool::PageFactory factory()
    {
        return [this] {
            ++made;
            auto page = std::make_unique<FakeEditorPage>();
            pages.push_back(page.get());
            return page;
        };
    }
};

// Plays a script of events: "f3" focus note 3, "f-" no focus, "h2" pointer
// over note 2, "h-" over none, "r1" note 1 removed.
void play(EditorPool &pool, const QString &script)
{
    for (const QString &step : script.split(u' ', Qt::SkipEmptyParts)) {
        const QString arg = step.mid(1);
        // A dash becomes nullopt, which tells the pool that no note is focused or hovered. The "r"
        // step dereferences the id, so it must always carry a number.
        const std::optional<QUuid> id =
            arg == QLatin1String("-") ? std::nullopt : std::optional<QUuid>(idOf(arg.toInt()));
        switch (step.at(0).toLatin1()) {
        case 'f':
            pool.setFocused(id);
            break;
        case 'h':
            pool.setHovered(id);
            break;
        case 'r':
            pool.removeNote(*id);
            break;
        default:
            QFAIL(qPrintable(QStringLiteral("bad step ") + step));
        }
    }
}

} // namespace

class EditorPoolTest : public QObject
{
    Q_OBJECT
private slots:
    void nothingBeforeStartThenOneLoadedSpare()
    {
        Counted counted;
        EditorPool pool(counted.factory());
        QCOMPARE(counted.made, 0);
        QVERIFY(pool.liveNotes().empty());
        // Started twice on purpose: the second call must not make another spare.
        pool.start();
        pool.start();
        QCOMPARE(counted.made, 1);
        QVERIFY(pool.spare());
        // The cast holds because this pool's factory makes nothing but FakeEditorPage.
        QCOMPARE(static_cast<FakeEditorPage *>(pool.spare())->loadCount, 1);
    }

    void whoHoldsAnEditor_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("live"); // most recently used first
        QTest::addColumn<int>("pagesMade");

        // Two pages without a call to start(): one for note 1 and one as the next spare.
        QTest::newRow("hover takes the spare, a new spare is made") << 4 << "h1"
                                                                    << "1" << 2;
        QTest::newRow("pointer leaving keeps the editor") << 4 << "h1 h-"
                                                          << "1" << 2;
        QTest::newRow("up to the limit") << 4 << "h1 h2 h3 h4"
                                         << "4 3 2 1" << 5;
        // Four live pages and a spare make five. Note 5 gets note 1's page, so the count stays at
        // five.
        QTest::newRow("past the limit the least recent gives its page") << 4 << "h1 h2 h3 h4 h5"
                                                                        << "5 4 3 2" << 5;
        // Note 1 is the oldest but has the focus, so note 2 gives up its page instead.
        QTest::newRow("focused note kept though least recent") << 4 << "f1 h2 h3 h4 h5"
                                                               << "5 4 3 1" << 5;
        QTest::newRow("hovered note kept though least recent") << 4 << "h1 f2 f3 f4 f5"
                                                               << "5 4 3 1" << 5;
        // The second h1 moves note 1 to the front, leaving note 2 as the oldest when note 5
        // arrives.
        QTest::newRow("a revisit makes it recent") << 4 << "h1 h2 h3 h4 h1 h5"
                                                   << "5 1 4 3" << 5;
        QTest::newRow("focus on a live note makes no page") << 4 << "h1 f1 h2 f2"
                                                            << "2 1" << 3;
        // Notes 1 and 2 plus a spare make three pages. Note 1's page is not reused, so note 3
        // takes the spare and a fourth is made to replace it.
        QTest::newRow("removed note gives its page back") << 4 << "h1 h2 r1 h3"
                                                          << "3 2" << 4;
        QTest::newRow("removed focused note leaves room") << 2 << "f1 h2 r1 h3"
                                                          << "3 2" << 4;
        // Focus pins note 1, so the other page passes from note 2 to 3 to 4 and only three are
        // ever made.
        QTest::newRow("two at most") << 2 << "f1 h2 h3 h4"
                                     << "4 1" << 3;
        // A limit of 1 still lets the focused and the hovered note each hold a page.
        QTest::newRow("limit below two keeps focus and hover") << 1 << "f1 h2"
                                                               << "2 1" << 3;
    }

    void whoHoldsAnEditor()
    {
        QFETCH(int, limit);
        QFETCH(QString, script);
        QFETCH(QString, live);
        QFETCH(int, pagesMade);
        Counted counted;
        EditorPool pool(counted.factory(), limit);
        play(pool, script);
        QCOMPARE(names(pool.liveNotes()), live);
        QCOMPARE(counted.made, pagesMade);
        // Whatever the script did, a spare must be waiting, and no live note may share it.
        QVERIFY(pool.spare());
        for (const QUuid &id : pool.liveNotes())
            QVERIFY(pool.pageFor(id) && pool.pageFor(id) != pool.spare());
    }

    // The evicted note hears first that its page goes, then the new note
    // gets that very page (already loaded, nothing new made).
    void evictedPageIsHandedOnAfterItsNoteLetGo()
    {
        Counted counted;
        EditorPool pool(counted.factory());
        play(pool, QStringLiteral("h1 h2 h3 h4"));
        // Taken before the eviction, so that the handlers can tell whether this same page is
        // passed on.
        EditorPage *oldest = pool.pageFor(idOf(1));
        QVERIFY(oldest);
        QStringList events;
        // Connected only after the script, so the first four attachments are not in the list. The
        // last number is 1 when the page is the oldest one: "detached 1 1" is note 1 losing that
        // page.
        connect(&pool, &EditorPool::detached, this, [&](const QUuid &id, EditorPage *page) {
            events << QStringLiteral("detached %1 %2").arg(id.data1).arg(page == oldest);
        });
        connect(&pool, &EditorPool::attached, this, [&](const QUuid &id, EditorPage *page) {
            events << QStringLiteral("attached %1 %2").arg(id.data1).arg(page == oldest);
        });
        const int made = counted.made;
        pool.setHovered(idOf(5));
        // Comparing the whole list checks the order as well as that each signal came just once.
        QCOMPARE(events, (QStringList{QStringLiteral("detached 1 1"), QStringLiteral("attached 5 1")}));
        QCOMPARE(counted.made, made);
        QCOMPARE(pool.pageFor(idOf(1)), nullptr);
        QCOMPARE(pool.pageFor(idOf(5)), oldest);
    }

    // A removed note lets its page go (a spare is already waiting) and
    // hears of it once.
    void removedNoteLetsItsPageGo()
    {
        Counted counted;
        EditorPool pool(counted.factory());
        play(pool, QStringLiteral("h1"));
        // Kept for comparing addresses only; the page must not be used through it after
        // removeNote().
        EditorPage *first = pool.pageFor(idOf(1));
        QSignalSpy detached(&pool, &EditorPool::detached);
        pool.removeNote(idOf(1));
        QCOMPARE(detached.size(), 1);
        QVERIFY(pool.spare() != first); // a spare was waiting: the page went
        pool.removeNote(idOf(1));       // nothing left to give
        QCOMPARE(detached.size(), 1);
    }
};

QTEST_MAIN(EditorPoolTest)
#include "tst_EditorPool.moc"
