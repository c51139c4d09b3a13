// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowsTestUtil.h"

#include "windows/HoverPoll.h"
#include "windows/NoteWindow.h"
#include "windows/NotesHiding.h"
#include "windows/WindowStacking.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Notes named by one letter each.
QUuid note(QChar letter)
{
    // Both placeholders take the same letter, so "a" ends the id in "aa"; the ten zeros and the
    // doubled letter fill the last group's twelve digits.
    return QUuid(u"00000000-0000-0000-0000-0000000000%1%1"_s.arg(letter));
}

// The order of the letters is kept, which lets a string stand for a stacking: "cab" is c at the
// back and b in front. An empty string gives an empty list.
QList<QUuid> notes(const QString &letters)
{
    QList<QUuid> out;
    for (const QChar c : letters)
        out.append(note(c));
    return out;
}

// One press of "Hide Notes" / "Show Notes": what is shown (back to front)
// and hidden before it, and what it must do.
struct Round
{
    QString visible;
    QString hidden;
    bool hides;
    QString order;
};

} // namespace

Q_DECLARE_METATYPE(QList<Round>)

class NotesHidingTest : public QObject
{
    Q_OBJECT
private slots:
    void rounds_data();
    void rounds();
    void windowsHideAndComeBackInTheirOrder();
};

void NotesHidingTest::rounds_data()
{
    // Each row holds a sequence of presses, because what a later press should do depends on what
    // the earlier ones hid.
    QTest::addColumn<QList<Round>>("rounds");
    QTest::newRow("hidden come back in their stacking order")
        << QList<Round>{{"abc", "", true, "abc"}, {"", "abc", false, "abc"}};
    QTest::newRow("a note closed while hidden stays closed")
        << QList<Round>{{"cab", "", true, "cab"}, {"", "cb", false, "cb"}};
    // The second press finds d visible and hides it, though a and b are already hidden. The third
    // brings back all three, with d last and so in front.
    QTest::newRow("a note made while hidden is hidden in front of the others")
        << QList<Round>{{"ab", "", true, "ab"}, {"d", "ab", true, "d"}, {"", "abd", false, "abd"}};
    // The notes return as "ba" without a press, so the second press records that new order afresh.
    // Adding to the old record would give "abba" on the third.
    QTest::newRow("notes brought back by other means are not shown twice")
        << QList<Round>{{"ab", "", true, "ab"}, {"ba", "", true, "ba"}, {"", "ab", false, "ba"}};
    QTest::newRow("nothing open: nothing to do") << QList<Round>{{"", "", false, ""}, {"", "x", false, ""}};
    // z is already closed at the first press, so it is not among those hidden by it, and the
    // second press brings back only a.
    QTest::newRow("closed notes it never hid are not shown")
        << QList<Round>{{"a", "z", true, "a"}, {"", "az", false, "a"}};
}

void NotesHidingTest::rounds()
{
    QFETCH(QList<Round>, rounds);
    NotesHiding hiding;
    for (const Round &r : std::as_const(rounds)) {
        const QList<QUuid> hiddenList = notes(r.hidden);
        const QSet<QUuid> hidden(hiddenList.cbegin(), hiddenList.cend());
        // Asked before toggle(), which changes what is remembered. A press that neither hides nor
        // has anything to show must answer false, as in the "nothing open" row.
        QCOMPARE(hiding.wouldShow(notes(r.visible), hidden), !r.hides && !r.order.isEmpty());
        const NotesHiding::Step step = hiding.toggle(notes(r.visible), hidden);
        QCOMPARE(step.hide, r.hides);
        QCOMPARE(step.backToFront, notes(r.order));
    }
}

void NotesHidingTest::windowsHideAndComeBackInTheirOrder()
{
    // Shown windows count as raised, as in the app (the fixture's hover poll watches them).
    WindowsFixture f;
    QList<NoteWindowController *> opened;
    // The windows start at x 40, 100 and 160 and are 320 wide, so they overlap and their stacking
    // matters.
    for (int i = 0; i < 3; ++i)
        opened << f.openNew(geo::Rect{double(40 + 60 * i), 40, 320, 180});
    // The middle one raised last: it is in front.
    opened.at(1)->window()->raise();
    // raise() only speaks to the window system; the shared stacking is told separately.
    f.shared.stacking.noteRaised(opened.at(1)->window());
    QList<QWidget *> all;
    for (NoteWindowController *c : opened)
        all << c->window();
    // Taken before anything is hidden, to be compared with the order after both toggles.
    const QList<QWidget *> before = f.shared.stacking.backToFront(all);
    QCOMPARE(before.constLast(), opened.at(1)->window());

    NotesHider hider(f.manager);
    QVERIFY(!hider.wouldShow());
    hider.toggle();
    // Visibility is polled, since hiding need not be complete when toggle() returns.
    for (NoteWindowController *c : opened)
        QTRY_VERIFY(!c->window()->isVisible());
    QVERIFY(!f.manager.hasVisibleWindow());
    QVERIFY(hider.wouldShow());

    hider.toggle();
    for (NoteWindowController *c : opened)
        QTRY_VERIFY(c->window()->isVisible());
    QVERIFY(!hider.wouldShow());
    QCOMPARE(f.shared.stacking.backToFront(all), before);
}

QTEST_MAIN(NotesHidingTest)
#include "tst_NotesHiding.moc"
