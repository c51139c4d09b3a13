// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/Arrangement.h"

#include <QTest>

#include <algorithm>

// Both types travel through the data tables, so addColumn() and QFETCH need them known as
// metatypes before their first use.
Q_DECLARE_METATYPE(geo::Rect)
Q_DECLARE_METATYPE(QList<geo::Rect>)

namespace QTest {
// Gives QCOMPARE readable rectangles when it fails. It must stand before the first comparison of
// this type, and the text must come from qstrdup() because QTest frees it with delete[].
template <> char *toString(const geo::Rect &r)
{
    return qstrdup(QStringLiteral("Rect(%1, %2, %3 x %4)").arg(r.x).arg(r.y).arg(r.width).arg(r.height).toUtf8());
}
} // namespace QTest

namespace {

// A 1440 x 900 screen with a 25-point panel at the top, and a second screen
// of 1920 x 1080 to its right whose bottom is 180 lower.
const geo::Rect kLeft{0, 0, 1440, 875};
// Here y grows upwards, so a rectangle's y is its bottom edge. This screen covers x 1440 to 3360
// and y -180 to 900.
const geo::Rect kRight{1440, -180, 1920, 1080};

// Edges count as inside, so a frame flush with the screen's border passes.
bool inside(const geo::Rect &r, const geo::Rect &area)
{
    return r.minX() >= area.minX() && r.maxX() <= area.maxX() && r.minY() >= area.minY() && r.maxY() <= area.maxY();
}

} // namespace

class ArrangementTest : public QObject
{
    Q_OBJECT
private slots:
    void rescue_data();
    void rescue();
    void grow_data();
    void grow();
};

void ArrangementTest::rescue_data()
{
    QTest::addColumn<geo::Rect>("frame");
    QTest::addColumn<QList<geo::Rect>>("areas");
    QTest::addColumn<geo::Rect>("expected");

    const QList<geo::Rect> one{kLeft};
    const QList<geo::Rect> two{kLeft, kRight};
    QTest::newRow("on screen: kept") << geo::Rect{100, 200, 320, 180} << one << geo::Rect{100, 200, 320, 180};
    QTest::newRow("filling the screen: kept") << kLeft << one << kLeft;
    // The right edge is at 1408 + 320 = 1728, past 1440, so x becomes 1440 - 320 = 1120.
    QTest::newRow("32 points on screen: moved in whole")
        << geo::Rect{1408, 200, 320, 180} << one << geo::Rect{1120, 200, 320, 180};
    // The top would be at 980; 875 - 180 = 695 puts it level with the area's top.
    QTest::newRow("header above the top: down to the top")
        << geo::Rect{100, 800, 320, 180} << one << geo::Rect{100, 695, 320, 180};
    QTest::newRow("footer below the bottom: up to the bottom")
        << geo::Rect{100, -60, 320, 180} << one << geo::Rect{100, 0, 320, 180};
    // The frame spans x 1300 to 1620: 140 points on the first screen and 180 on the second, so the
    // second wins.
    QTest::newRow("across two screens: onto the one holding more")
        << geo::Rect{1300, 100, 320, 180} << two << geo::Rect{1440, 100, 320, 180};
    // From 1200 to 1520 it is 240 points against 80, and the first screen wins.
    QTest::newRow("across two screens, more on the first: onto it")
        << geo::Rect{1200, 100, 320, 180} << two << geo::Rect{1120, 100, 320, 180};
    QTest::newRow("absurd size from a file: the screen's size")
        << geo::Rect{100, 100, 999999, 999999} << one << geo::Rect{0, 0, 1440, 875};
    QTest::newRow("absurd width only: the screen's width")
        << geo::Rect{0, 100, 999999, 300} << one << geo::Rect{0, 100, 1440, 300};
    // It covers all 1440 points of the first screen and all 1920 of the second, so the wider one
    // takes it and caps the width.
    QTest::newRow("absurd width over two screens: the one holding more")
        << geo::Rect{0, 100, 999999, 300} << two << geo::Rect{1440, 100, 1920, 300};
    QTest::newRow("on the second screen: kept")
        << geo::Rect{2000, -100, 320, 180} << two << geo::Rect{2000, -100, 320, 180};
    // Sharing an edge is no overlap: nothing of the frame is visible at x 1440.
    QTest::newRow("touching the edge only: moved in")
        << geo::Rect{1440, 200, 320, 180} << one << geo::Rect{1120, 200, 320, 180};
    QTest::newRow("monitor gone, right: onto the right edge")
        << geo::Rect{2000, -100, 320, 180} << one << geo::Rect{1120, 0, 320, 180};
    // Each axis is clamped by itself: x rises to 0, and y falls to 875 - 300 = 575.
    QTest::newRow("far left and above: onto the top-left corner")
        << geo::Rect{-5000, 3000, 400, 300} << one << geo::Rect{0, 575, 400, 300};
    QTest::newRow("below: onto the bottom edge, x kept")
        << geo::Rect{300, -900, 320, 180} << one << geo::Rect{300, 0, 320, 180};
    QTest::newRow("larger than the screen: shrunk to it")
        << geo::Rect{5000, 100, 3000, 2000} << one << geo::Rect{0, 0, 1440, 875};
    QTest::newRow("taller only: height capped, width kept")
        << geo::Rect{-900, 0, 320, 1200} << one << geo::Rect{0, 0, 320, 875};
    // The second screen ends at 3360, hence 3360 - 320 = 3040.
    QTest::newRow("nearest of two screens") << geo::Rect{3500, 100, 320, 180} << two << geo::Rect{3040, 100, 320, 180};
    // The frame's top is at -820, nearer to the second screen's bottom at -180 than to the first's
    // at 0.
    QTest::newRow("below both: the nearer bottom")
        << geo::Rect{1500, -1000, 320, 180} << two << geo::Rect{1500, -180, 320, 180};
    // With nowhere to move to, the frame comes back as it was, so the containment check in
    // rescue() is skipped.
    QTest::newRow("no screens: kept") << geo::Rect{9000, 9000, 320, 180} << QList<geo::Rect>{}
                                      << geo::Rect{9000, 9000, 320, 180};
}

void ArrangementTest::rescue()
{
    QFETCH(geo::Rect, frame);
    QFETCH(QList<geo::Rect>, areas);
    QFETCH(geo::Rect, expected);
    const geo::Rect got = arrangement::rescueFrame(frame, areas);
    QCOMPARE(got, expected);
    // Whatever was moved lies whole on one screen.
    if (!(got == frame))
        QVERIFY(std::any_of(areas.begin(), areas.end(), [&got](const geo::Rect &a) { return inside(got, a); }));
}

void ArrangementTest::grow_data()
{
    QTest::addColumn<geo::Rect>("before");
    QTest::addColumn<geo::Rect>("after");
    QTest::addColumn<geo::Rect>("expected");

    QTest::newRow("growing inside: as fitted")
        << geo::Rect{100, 400, 320, 180} << geo::Rect{100, 300, 320, 280} << geo::Rect{100, 300, 320, 280};
    // The fitted frame ends 80 below the area, so it rises by 80 to y 0 with its size kept.
    QTest::newRow("growing past the bottom: up just enough")
        << geo::Rect{100, 20, 320, 180} << geo::Rect{100, -80, 320, 280} << geo::Rect{100, 0, 320, 280};
    QTest::newRow("up to the whole area")
        << geo::Rect{100, 20, 320, 180} << geo::Rect{100, -675, 320, 875} << geo::Rect{100, 0, 320, 875};
    // 1000 points do not fit into 875, so the top is aligned and the excess hangs below: 875 -
    // 1000 = -125.
    QTest::newRow("taller than the area: top at the area's top")
        << geo::Rect{100, 20, 320, 180} << geo::Rect{100, -800, 320, 1000} << geo::Rect{100, -125, 320, 1000};
    QTest::newRow("already partly below: brought up whole")
        << geo::Rect{100, -50, 320, 180} << geo::Rect{100, -70, 320, 200} << geo::Rect{100, 0, 320, 200};
    QTest::newRow("shrinking below the bottom: left alone")
        << geo::Rect{100, -100, 320, 300} << geo::Rect{100, 20, 320, 180} << geo::Rect{100, 20, 320, 180};
    // The top was at 980 before growing, above the area's 875, so even a bottom at -20 causes no
    // move.
    QTest::newRow("top already above the area: not moved")
        << geo::Rect{100, 800, 320, 180} << geo::Rect{100, -20, 320, 1000} << geo::Rect{100, -20, 320, 1000};
}

void ArrangementTest::grow()
{
    QFETCH(geo::Rect, before);
    QFETCH(geo::Rect, after);
    QFETCH(geo::Rect, expected);
    QCOMPARE(arrangement::keepWholeWhileGrowing(before, after, kLeft), expected);
}

// No application object is needed, since the screens are passed in as plain rectangles.
QTEST_APPLESS_MAIN(ArrangementTest)
#include "tst_Arrangement.moc"
