// SPDX-License-Identifier: GPL-3.0-or-later
// Which of our windows is on top at a point, as arithmetic over a stacking.

#include "windows/WindowStacking.h"

#include <QTest>

using stacking::Window;

Q_DECLARE_METATYPE(stacking::Window)
Q_DECLARE_METATYPE(std::optional<QList<quintptr>>)

namespace {

// Three windows: A and B overlap in x 100..199, C lies apart.
const Window kA{1, QRect(0, 0, 200, 200), true};
// A QRect 200 wide from x 100 covers 100..299, so it shares 100..199 with A.
const Window kB{2, QRect(100, 0, 200, 200), true};
// The only one of the three with false as its last value, which places it below the others when no
// system order is given.
const Window kC{3, QRect(600, 0, 100, 100), false};

// Reduces windows to their ids, keeping the order, so a failed comparison concerns the stacking
// alone.
QList<quintptr> ids(const QList<Window> &windows)
{
    QList<quintptr> out;
    for (const Window &w : windows)
        out.append(w.id);
    return out;
}

} // namespace

class StackingTest : public QObject
{
    Q_OBJECT
private slots:
    void orderFollowsTheSystemThenRaises_data()
    {
        using Order = std::optional<QList<quintptr>>;
        // An empty optional means that the system gave no order, and the result then comes from
        // the raises.
        QTest::addColumn<QList<Window>>("raised");
        QTest::addColumn<Order>("system");
        QTest::addColumn<QList<quintptr>>("expected");
        QTest::newRow("no system order: raise order") << QList<Window>{kA, kB} << Order() << QList<quintptr>{1, 2};
        // C was raised after A but still goes to the bottom; A and B keep their raise order
        // between themselves.
        QTest::newRow("no system order: pinned above unpinned")
            << QList<Window>{kA, kC, kB} << Order() << QList<quintptr>{3, 1, 2};
        QTest::newRow("the system's order wins over raises")
            << QList<Window>{kA, kB} << Order(QList<quintptr>{2, 1}) << QList<quintptr>{2, 1};
        // By the rule for raises C would be below A, yet the system lists it above, and that is
        // what counts.
        QTest::newRow("the system's order wins over pinning")
            << QList<Window>{kA, kC} << Order(QList<quintptr>{1, 3}) << QList<quintptr>{1, 3};
        // 77, 88 and 99 match none of our windows and are dropped, without disturbing the order of
        // 2 and 1.
        QTest::newRow("other programs' windows are left out")
            << QList<Window>{kA, kB} << Order(QList<quintptr>{77, 2, 88, 1, 99}) << QList<quintptr>{2, 1};
        // A is missing from the system's list. It follows the listed windows, although B was
        // raised after it.
        QTest::newRow("a window not listed yet goes on top")
            << QList<Window>{kC, kA, kB} << Order(QList<quintptr>{2, 3}) << QList<quintptr>{2, 3, 1};
    }
    void orderFollowsTheSystemThenRaises()
    {
        QFETCH(QList<Window>, raised);
        QFETCH(std::optional<QList<quintptr>>, system);
        QFETCH(QList<quintptr>, expected);
        QCOMPARE(ids(stacking::bottomToTop(raised, system)), expected);
    }

    void topmostAtAPoint_data()
    {
        QTest::addColumn<QList<Window>>("bottomToTop");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<quintptr>("expected"); // 0: none
        QTest::newRow("overlap, B on top") << QList<Window>{kA, kB} << QPoint(150, 50) << quintptr(2);
        QTest::newRow("overlap, A on top") << QList<Window>{kB, kA} << QPoint(150, 50) << quintptr(1);
        // B is higher but starts at x 100, so the search has to go on down to A.
        QTest::newRow("only A there, though below") << QList<Window>{kA, kB} << QPoint(50, 50) << quintptr(1);
        // A covers x 0..199, so a window 200 wide does not include x 200.
        QTest::newRow("right edge is outside") << QList<Window>{kA} << QPoint(200, 50) << quintptr(0);
        QTest::newRow("no window there") << QList<Window>{kA, kB, kC} << QPoint(450, 50) << quintptr(0);
        QTest::newRow("no windows at all") << QList<Window>{} << QPoint(0, 0) << quintptr(0);
    }
    void topmostAtAPoint()
    {
        QFETCH(QList<Window>, bottomToTop);
        QFETCH(QPoint, point);
        QFETCH(quintptr, expected);
        // Zero can stand for "none" because the windows here have the ids 1 to 3.
        QCOMPARE(stacking::topmostAt(point, bottomToTop).value_or(0), expected);
    }
};

QTEST_MAIN(StackingTest)
#include "tst_Stacking.moc"
