// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/Placement.h"

#include "support/GeometryPrinters.h"

#include <QTest>

#include <algorithm>

// Registering the type lets a list of rectangles travel through a test data column.
Q_DECLARE_METATYPE(QList<geo::Rect>)

class PlacementTest : public QObject
{
    Q_OBJECT
private slots:
    void minimumSize_data();
    void minimumSize();
    void fitTarget_data();
    void fitTarget();
    void fitFrame_data();
    void fitFrame();
    void manualReduction();
    void tallerThanContentShrinksOnNextReport();
    void noWindowStillRecordsHeight();
    void formatPanel_data();
    void formatPanel();
    void allNotesPanel_data();
    void allNotesPanel();
    void rescue_data();
    void rescue();
    void grow_data();
    void grow();
};

// In these rectangles y grows upward and (x, y) is the bottom-left corner, so maxY() is the top
// edge. Holding the top while the height changes therefore means changing y.
static const geo::Rect kScreen{0, 0, 1440, 900};
// A 1440 x 900 screen with a 25-point panel at the top, and a second screen
// of 1920 x 1080 to its right whose bottom is 180 lower.
static const geo::Rect kLeft{0, 0, 1440, 875};
// It spans x 1440..3360 and y -180..900, beginning exactly where kLeft ends, with no gap between
// them.
static const geo::Rect kRight{1440, -180, 1920, 1080};

// Edges are inclusive: a window flush with the area's border counts as inside.
static bool inside(const geo::Rect &r, const geo::Rect &area)
{
    return r.minX() >= area.minX() && r.maxX() <= area.maxX() && r.minY() >= area.minY() && r.maxY() <= area.maxY();
}

void PlacementTest::minimumSize_data()
{
    QTest::addColumn<geo::Rect>("proposed");
    QTest::addColumn<geo::Rect>("expected");

    // The top edge is at 400 + 100 = 500, so a height of 180 puts the bottom at 500 - 180 = 320.
    QTest::newRow("too small both ways: top edge held")
        << geo::Rect{100, 400, 200, 100} << geo::Rect{100, 320, 320, 180};
    QTest::newRow("too narrow only") << geo::Rect{10, 20, 300, 500} << geo::Rect{10, 20, 320, 500};
    // One point short: the top stays at 199, and y drops from 20 to 19.
    QTest::newRow("too short only") << geo::Rect{10, 20, 500, 179} << geo::Rect{10, 19, 500, 180};
    QTest::newRow("large enough") << geo::Rect{10, 20, 321, 181} << geo::Rect{10, 20, 321, 181};
}

void PlacementTest::minimumSize()
{
    QFETCH(geo::Rect, proposed);
    QFETCH(geo::Rect, expected);
    QCOMPARE(placement::constrainToMinimum(proposed), expected);
    // The size-only function must agree with the rectangle one, so both are checked against the
    // same row.
    const geo::Size s = placement::minimumSize({proposed.width, proposed.height});
    QCOMPARE(s.width, expected.width);
    QCOMPARE(s.height, expected.height);
}

void PlacementTest::fitTarget_data()
{
    QTest::addColumn<double>("editorHeight");
    QTest::addColumn<double>("screenLimit");
    QTest::addColumn<double>("expected");

    // The window needs the editor's height plus 108. Here 0 + 108 falls short of the minimum of
    // 180, while the next row gives 100 + 108 = 208.
    QTest::newRow("empty content: minimum") << 0.0 << 875.0 << 180.0;
    QTest::newRow("100 of content") << 100.0 << 875.0 << 208.0;
    QTest::newRow("capped by the screen") << 2000.0 << 875.0 << 875.0;
    // The minimum wins over the screen limit: 2108 is capped to 150, then lifted to 180.
    QTest::newRow("screen smaller than the minimum") << 2000.0 << 150.0 << 180.0;
}

void PlacementTest::fitTarget()
{
    QFETCH(double, editorHeight);
    QFETCH(double, screenLimit);
    QFETCH(double, expected);
    QCOMPARE(placement::fitTargetHeight(editorHeight, screenLimit), expected);
}

void PlacementTest::fitFrame_data()
{
    // Each row starts from the same bottom edge, so a different current height also means a
    // different top edge to hold.
    QTest::addColumn<double>("currentHeight");
    QTest::addColumn<double>("editorHeight");
    QTest::addColumn<std::optional<geo::Rect>>("expected");

    // Window at (100, 300), 320 wide: its top edge is at 300 + height.
    QTest::newRow("grows downward, top held") << 180.0 << 100.0 << std::optional(geo::Rect{100, 272, 320, 208});
    // The top is at 300 + 400 = 700, and 700 - 208 = 492.
    QTest::newRow("shrinks upward, top held") << 400.0 << 100.0 << std::optional(geo::Rect{100, 492, 320, 208});
    // The target is 208. A difference of up to 1 point in either direction gives no new frame,
    // which keeps tiny changes from resizing the window.
    QTest::newRow("exactly 1 point: kept") << 207.0 << 100.0 << std::optional<geo::Rect>();
    QTest::newRow("1 point under: kept") << 209.0 << 100.0 << std::optional<geo::Rect>();
    // The top is at 506.5, so the new bottom is 506.5 - 208 = 298.5; fractions are kept, not
    // rounded.
    QTest::newRow("1.5 points: resized") << 206.5 << 100.0 << std::optional(geo::Rect{100, 298.5, 320, 208});
    QTest::newRow("already at target") << 208.0 << 100.0 << std::optional<geo::Rect>();
    // With the top held at 480, a height of 875 reaches down to -395. Fitting limits only the
    // height; bringing the frame back on screen is the job of keepWholeWhileGrowing().
    QTest::newRow("capped at the screen") << 180.0 << 2000.0 << std::optional(geo::Rect{100, -395, 320, 875});
}

void PlacementTest::fitFrame()
{
    QFETCH(double, currentHeight);
    QFETCH(double, editorHeight);
    QFETCH(std::optional<geo::Rect>, expected);
    WindowFitting fitting;
    const auto frame = fitting.resizeToFit(editorHeight, geo::Rect{100, 300, 320, currentHeight}, 875);
    QCOMPARE(frame, expected);
    // The editor height is recorded even when no resize results, because userResized() later
    // compares against it.
    QCOMPARE(fitting.currentEditorHeight, editorHeight);
    QVERIFY(!fitting.isHeightManuallyReduced);
}

void PlacementTest::manualReduction()
{
    // One fitting object lives through the whole test: every step relies on the editor height and
    // the flag left by the step before.
    WindowFitting fitting;
    geo::Rect frame{100, 300, 320, 180};

    // Content needs 400 (editor 292); the window fits.
    auto next = fitting.resizeToFit(292, frame, 875);
    QVERIFY(next);
    QCOMPARE(next->height, 400.0);
    frame = *next;

    // The user drags it to 250: manually reduced.
    frame = geo::Rect{frame.x, frame.maxY() - 250, 320, 250};
    // The recorded content needs 292 + 108 = 400, and 250 is below 400 - 2, so the resize counts
    // as a reduction.
    fitting.userResized(frame.height);
    QVERIFY(fitting.isHeightManuallyReduced);

    // More content does not resize it.
    QCOMPARE(fitting.resizeToFit(400, frame, 875), std::optional<geo::Rect>());
    // The content now needs 508, yet the user's height is respected until the content fits in it
    // again.
    QVERIFY(fitting.isHeightManuallyReduced);

    // Content needing 253 (more than 250 + 2) still leaves it alone.
    QCOMPARE(fitting.resizeToFit(145, frame, 875), std::optional<geo::Rect>());
    // 145 + 108 = 253 is one point over the limit of 252, so this is the last height that keeps
    // the flag.
    QVERIFY(fitting.isHeightManuallyReduced);

    // Needing 252: the flag clears and the window fits in the same call.
    next = fitting.resizeToFit(144, frame, 875);
    // 144 + 108 = 252 is no longer more than 250 + 2. The 2-point difference also exceeds the
    // 1-point tolerance, so a frame comes back as well.
    QVERIFY(!fitting.isHeightManuallyReduced);
    QVERIFY(next);
    QCOMPARE(next->height, 252.0);
    QCOMPARE(next->maxY(), frame.maxY());
}

void PlacementTest::tallerThanContentShrinksOnNextReport()
{
    WindowFitting fitting;
    geo::Rect frame{100, 300, 320, 208};
    // Already at its target of 208, so nothing moves; the call matters because it records the 100
    // that userResized() needs.
    QCOMPARE(fitting.resizeToFit(100, frame, 875), std::optional<geo::Rect>());

    // The user makes it taller than the content: not a reduction.
    frame = geo::Rect{100, 100, 320, 408};
    fitting.userResized(frame.height);
    QVERIFY(!fitting.isHeightManuallyReduced);

    // The next report shrinks it back, top held.
    const auto next = fitting.resizeToFit(100, frame, 875);
    // The top is at 100 + 408 = 508, and 508 - 208 = 300. Extra height chosen by the user is not
    // remembered, unlike a reduction.
    QCOMPARE(next, std::optional(geo::Rect{100, 300, 320, 208}));

    // A window the screen keeps shorter than its content counts as reduced
    // after any user resize (the comparison is against the uncapped height).
    fitting.resizeToFit(2000, frame, 875);
    // 2000 + 108 - 2 = 2106 is far above 875, although 875 is all the screen allows.
    fitting.userResized(875);
    QVERIFY(fitting.isHeightManuallyReduced);
}

void PlacementTest::noWindowStillRecordsHeight()
{
    WindowFitting fitting;
    // Without a window there is no frame to return, but the report must not be lost: the next user
    // resize is judged by it.
    QCOMPARE(fitting.resizeToFit(321, std::nullopt, 875), std::optional<geo::Rect>());
    QCOMPARE(fitting.currentEditorHeight, 321.0);
    fitting.userResized(400);
    QVERIFY(fitting.isHeightManuallyReduced); // 321 + 108 - 2 > 400
}

void PlacementTest::formatPanel_data()
{
    // The window's y grows upward while the selection's grows downward from the editor's top,
    // which is why the expected values subtract from the window's top edge. The editor lies 16
    // across and 56 down inside the window, and the bar is 160 x 40.
    QTest::addColumn<geo::Rect>("window");
    QTest::addColumn<QRectF>("selection");
    QTest::addColumn<geo::Rect>("expected");

    const geo::Rect win{100, 200, 320, 300}; // top edge at 500
    // Selection 100..140 across, y 50..70 in the editor: top 106, 106 - 48 > 4: above.
    // Centre x 120 + 16 = 136; centre y 106 - 28 = 78 below the top.
    QTest::newRow("above the selection") << win << QRectF(100, 50, 40, 20)
                                         << geo::Rect{100 + 136 - 80, 200 + (300 - 78) - 20, 160, 40};
    // The centre would be 10 + 16 = 26, putting the bar's left edge at 26 - 80 = -54; it is held
    // at the window's left edge instead.
    QTest::newRow("mid x 10: flush left")
        << win << QRectF(0, 50, 20, 20) << geo::Rect{100, 200 + (300 - 78) - 20, 160, 40};
    // The centre would be 316, but a bar 160 wide in a window of 320 can be centred at 240 at
    // most, so x is 100 + 240 - 80 = 260.
    QTest::newRow("mid x 300: flush right")
        << win << QRectF(290, 50, 20, 20) << geo::Rect{100 + 240 - 80, 200 + (300 - 78) - 20, 160, 40};
    // Top y 0: top 56, 56 - 48 = 8 > 4: above, bar's top 8 below the window's
    // top; centred at 136 its left edge (56) would lie over the window's
    // buttons (up to 78): it steps right of them.
    QTest::newRow("top y 0: above, over the header")
        << win << QRectF(100, 0, 40, 20) << geo::Rect{178, 500 - 8 - 40, 160, 40};
    // Top y -10: top 46, not > 4 past the bar: 8 below the bottom (-10 + 20 + 56 = 66).
    QTest::newRow("top y -10: below") << win << QRectF(100, -10, 40, 20) << geo::Rect{156, 500 - 66 - 8 - 40, 160, 40};
    // Exactly 4 points left above is not enough.
    QTest::newRow("top y -4: below") << win << QRectF(100, -4, 40, 20) << geo::Rect{156, 500 - 72 - 8 - 40, 160, 40};
    // The selection ends at -10 + 400 + 56 = 446 below the top. The bar starts 8 lower and ends at
    // y 6, well under the window's bottom at 200: only x is held inside the window.
    QTest::newRow("below may leave the window")
        << win << QRectF(100, -10, 40, 400) << geo::Rect{156, 500 - 446 - 48, 160, 40};
    // The window's buttons take x 0..78, y 0..34 from its top-left corner.
    // First line at the left: the bar above it (y 8..48) steps right of them.
    QTest::newRow("first line at the left: right of the buttons")
        << win << QRectF(0, 0, 60, 20) << geo::Rect{100 + 78, 500 - 8 - 40, 160, 40};
    // The line's top is at 20 + 56 = 76, so the bar's top is at 76 - 48 = 28. That is still within
    // the buttons' 34, so the bar has to step right.
    QTest::newRow("second line at the left: right of the buttons")
        << win << QRectF(10, 20, 60, 20) << geo::Rect{100 + 78, 500 - 28 - 40, 160, 40};
    // Bar top at 34 from a line at y 26: clear of the buttons, it stays.
    QTest::newRow("third line at the left: clear, stays")
        << win << QRectF(0, 26, 20, 20) << geo::Rect{100, 500 - 34 - 40, 160, 40};
    // Its left edge at 78: already clear.
    QTest::newRow("first line further right: stays")
        << win << QRectF(132, 0, 20, 20) << geo::Rect{100 + 78, 500 - 8 - 40, 160, 40};
    // Too narrow to step right (78 + 160 > 200): below the selection instead.
    QTest::newRow("narrow window: below the selection")
        << geo::Rect{100, 200, 200, 300} << QRectF(0, 0, 60, 20) << geo::Rect{100, 500 - 84 - 40, 160, 40};
    // A scrolled-off selection with its bottom above the buttons' row: below them.
    QTest::newRow("narrow window, selection above the buttons: below them")
        << geo::Rect{100, 200, 200, 300} << QRectF(0, -60, 60, 20) << geo::Rect{100, 500 - 34 - 40, 160, 40};
}

// The rows check three decisions through one call: above or below the selection, where x is held,
// and how the buttons are avoided. In the narrow window the last of these changes y, not x.
void PlacementTest::formatPanel()
{
    QFETCH(geo::Rect, window);
    QFETCH(QRectF, selection);
    QFETCH(geo::Rect, expected);
    QCOMPARE(placement::formatPanelFrame(window, selection), expected);
}

void PlacementTest::allNotesPanel_data()
{
    QTest::addColumn<std::optional<geo::Rect>>("source");
    QTest::addColumn<geo::Rect>("visible");
    QTest::addColumn<geo::Point>("toolbar");
    QTest::addColumn<geo::Point>("search");

    // A panel of 280 x 240 centred in 1440 x 900 starts at (1440 - 280) / 2 = 580 and (900 - 240)
    // / 2 = 330.
    QTest::newRow("no source: centred on screen")
        << std::optional<geo::Rect>() << kScreen << geo::Point{580, 330} << geo::Point{580, 330};
    QTest::newRow("no screen fallback is centred the same way")
        << std::optional<geo::Rect>() << placement::kFallbackVisibleFrame << geo::Point{580, 330}
        << geo::Point{580, 330};
    // The source's centre is (660, 490); taking off half the panel, 140 and 120, gives (520, 370).
    QTest::newRow("middle of the screen: both centred on the source")
        << std::optional(geo::Rect{500, 400, 320, 180}) << kScreen << geo::Point{520, 370} << geo::Point{520, 370};
    // Centring would give x 100 - 140 = -40, so the panel stops at 0. Only the axis that runs off
    // is changed.
    QTest::newRow("near the left edge: both held on screen")
        << std::optional(geo::Rect{0, 400, 200, 180}) << kScreen << geo::Point{0, 370} << geo::Point{0, 370};
    // Centring gives x 1260, but the panel must end by 1440, so it starts at 1160.
    QTest::newRow("near the right edge: both held on screen")
        << std::optional(geo::Rect{1300, 400, 200, 180}) << kScreen << geo::Point{1160, 370} << geo::Point{1160, 370};
    // Centring gives y 90 - 120 = -30. The limit is the visible area's own bottom, 20, not zero.
    QTest::newRow("near the bottom: both held")
        << std::optional(geo::Rect{500, 0, 320, 180}) << geo::Rect{0, 20, 1440, 880} << geo::Point{520, 20}
        << geo::Point{520, 20};
}

void PlacementTest::allNotesPanel()
{
    QFETCH(std::optional<geo::Rect>, source);
    QFETCH(geo::Rect, visible);
    QFETCH(geo::Point, toolbar);
    QFETCH(geo::Point, search);
    const geo::Size panel{280, 240};
    // The toolbar and search origins come from separate functions and have a column each, though
    // every row expects them to agree.
    QCOMPARE(placement::allNotesOriginForToolbar(source, panel, visible), toolbar);
    QCOMPARE(placement::allNotesOriginForSearch(source, panel, visible), search);
}

void PlacementTest::rescue_data()
{
    QTest::addColumn<geo::Rect>("frame");
    QTest::addColumn<QList<geo::Rect>>("areas");
    QTest::addColumn<geo::Rect>("expected");

    const QList<geo::Rect> one{kLeft};
    const QList<geo::Rect> two{kLeft, kRight};
    QTest::newRow("on screen: kept") << geo::Rect{100, 200, 320, 180} << one << geo::Rect{100, 200, 320, 180};
    QTest::newRow("filling the screen: kept") << kLeft << one << kLeft;
    // A partly visible window is still moved: its right edge comes back to 1440, so x is 1440 -
    // 320 = 1120.
    QTest::newRow("32 points on screen: moved in whole")
        << geo::Rect{1408, 200, 320, 180} << one << geo::Rect{1120, 200, 320, 180};
    QTest::newRow("header above the top: down to the top")
        << geo::Rect{100, 800, 320, 180} << one << geo::Rect{100, 695, 320, 180};
    QTest::newRow("footer below the bottom: up to the bottom")
        << geo::Rect{100, -60, 320, 180} << one << geo::Rect{100, 0, 320, 180};
    // The window spans x 1300..1620: 140 points on the first screen and 180 on the second, so the
    // second takes it, flush with its left edge.
    QTest::newRow("across two screens: onto the one holding more")
        << geo::Rect{1300, 100, 320, 180} << two << geo::Rect{1440, 100, 320, 180};
    // Here 240 points lie on the first screen and 80 on the second, so the window moves left to
    // end at 1440.
    QTest::newRow("across two screens, more on the first: onto it")
        << geo::Rect{1200, 100, 320, 180} << two << geo::Rect{1120, 100, 320, 180};
    QTest::newRow("absurd size from a file: the screen's size")
        << geo::Rect{100, 100, 999999, 999999} << one << geo::Rect{0, 0, 1440, 875};
    QTest::newRow("absurd width only: the screen's width")
        << geo::Rect{0, 100, 999999, 300} << one << geo::Rect{0, 100, 1440, 300};
    // The screen is chosen by the part of the original frame it holds, 1440 against 1920 points
    // wide, and the width is then cut to that screen's.
    QTest::newRow("absurd width over two screens: the one holding more")
        << geo::Rect{0, 100, 999999, 300} << two << geo::Rect{1440, 100, 1920, 300};
    // A negative y is valid here, because the second screen reaches down to -180.
    QTest::newRow("on the second screen: kept")
        << geo::Rect{2000, -100, 320, 180} << two << geo::Rect{2000, -100, 320, 180};
    // The window starts where the screen ends, so they share an edge but no area.
    QTest::newRow("touching the edge only: moved in")
        << geo::Rect{1440, 200, 320, 180} << one << geo::Rect{1120, 200, 320, 180};
    QTest::newRow("monitor gone, right: onto the right edge")
        << geo::Rect{2000, -100, 320, 180} << one << geo::Rect{1120, 0, 320, 180};
    // Both axes are held separately: x rises to 0, and y falls to 875 - 300 = 575 so that the top
    // meets the screen's top.
    QTest::newRow("far left and above: onto the top-left corner")
        << geo::Rect{-5000, 3000, 400, 300} << one << geo::Rect{0, 575, 400, 300};
    QTest::newRow("below: onto the bottom edge, x kept")
        << geo::Rect{300, -900, 320, 180} << one << geo::Rect{300, 0, 320, 180};
    // Both sides are cut to the screen's size, after which (0, 0) is the only position that fits.
    QTest::newRow("larger than the screen: shrunk to it")
        << geo::Rect{5000, 100, 3000, 2000} << one << geo::Rect{0, 0, 1440, 875};
    QTest::newRow("taller only: height capped, width kept")
        << geo::Rect{-900, 0, 320, 1200} << one << geo::Rect{0, 0, 320, 875};
    // The window overlaps neither screen, so the nearest one takes it: 1440 + 1920 - 320 = 3040.
    QTest::newRow("nearest of two screens") << geo::Rect{3500, 100, 320, 180} << two << geo::Rect{3040, 100, 320, 180};
    // The window's x range already lies within the second screen, whose bottom at -180 is also
    // closer than the first's at 0, so only y changes.
    QTest::newRow("below both: the nearer bottom")
        << geo::Rect{1500, -1000, 320, 180} << two << geo::Rect{1500, -180, 320, 180};
    // With no screens there is nowhere to move to. It is also why rescue() checks containment only
    // for moved frames: any_of over an empty list is false.
    QTest::newRow("no screens: kept") << geo::Rect{9000, 9000, 320, 180} << QList<geo::Rect>{}
                                      << geo::Rect{9000, 9000, 320, 180};
}

void PlacementTest::rescue()
{
    QFETCH(geo::Rect, frame);
    QFETCH(QList<geo::Rect>, areas);
    QFETCH(geo::Rect, expected);
    const geo::Rect got = placement::rescueFrame(frame, areas);
    QCOMPARE(got, expected);
    // Whatever was moved lies whole on one screen.
    if (!(got == frame))
        QVERIFY(std::any_of(areas.begin(), areas.end(), [&got](const geo::Rect &a) { return inside(got, a); }));
}

void PlacementTest::grow_data()
{
    QTest::addColumn<geo::Rect>("before");
    QTest::addColumn<geo::Rect>("after");
    QTest::addColumn<geo::Rect>("expected");

    QTest::newRow("growing inside: as fitted")
        << geo::Rect{100, 400, 320, 180} << geo::Rect{100, 300, 320, 280} << geo::Rect{100, 300, 320, 280};
    // The bottom would be at -80, so the window rises by 80; its top goes from 200 to 280, and the
    // height is kept.
    QTest::newRow("growing past the bottom: up just enough")
        << geo::Rect{100, 20, 320, 180} << geo::Rect{100, -80, 320, 280} << geo::Rect{100, 0, 320, 280};
    QTest::newRow("up to the whole area")
        << geo::Rect{100, 20, 320, 180} << geo::Rect{100, -675, 320, 875} << geo::Rect{100, 0, 320, 875};
    // 1000 points cannot fit in 875, so the top is put at 875 and the rest hangs below: 875 - 1000
    // = -125.
    QTest::newRow("taller than the area: top at the area's top")
        << geo::Rect{100, 20, 320, 180} << geo::Rect{100, -800, 320, 1000} << geo::Rect{100, -125, 320, 1000};
    // Growth need not be what pushed the window out: it was already 50 below, and growing still
    // brings it up whole.
    QTest::newRow("already partly below: brought up whole")
        << geo::Rect{100, -50, 320, 180} << geo::Rect{100, -70, 320, 200} << geo::Rect{100, 0, 320, 200};
    // A smaller height returns the fitted frame as it is, even when the window was partly below
    // the area before.
    QTest::newRow("shrinking below the bottom: left alone")
        << geo::Rect{100, -100, 320, 300} << geo::Rect{100, 20, 320, 180} << geo::Rect{100, 20, 320, 180};
    // The top was at 980, above the area's 875, and stays there; the bottom at -20 does not cause
    // a move either.
    QTest::newRow("top already above the area: not moved")
        << geo::Rect{100, 800, 320, 180} << geo::Rect{100, -20, 320, 1000} << geo::Rect{100, -20, 320, 1000};
}

void PlacementTest::grow()
{
    QFETCH(geo::Rect, before);
    QFETCH(geo::Rect, after);
    QFETCH(geo::Rect, expected);
    QCOMPARE(placement::keepWholeWhileGrowing(before, after, kLeft), expected);
}

// These tests are arithmetic on rectangles, so no application object is created.
QTEST_APPLESS_MAIN(PlacementTest)
#include "tst_Placement.moc"
