// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/Placement.h"

#include <QTest>

Q_DECLARE_METATYPE(geo::Rect)
Q_DECLARE_METATYPE(geo::Point)
Q_DECLARE_METATYPE(std::optional<geo::Rect>)
Q_DECLARE_METATYPE(QList<geo::Point>)

namespace QTest {
template <> char *toString(const geo::Rect &r)
{
    return qstrdup(QStringLiteral("Rect(%1, %2, %3 x %4)").arg(r.x).arg(r.y).arg(r.width).arg(r.height).toUtf8());
}
template <> char *toString(const geo::Point &p)
{
    return qstrdup(QStringLiteral("Point(%1, %2)").arg(p.x).arg(p.y).toUtf8());
}
template <> char *toString(const std::optional<geo::Rect> &r)
{
    return r ? toString(*r) : qstrdup("none");
}
} // namespace QTest

class PlacementTest : public QObject
{
    Q_OBJECT
private slots:
    void cascade_data();
    void cascade();
    void newNote_data();
    void newNote();
    void cascadeNew_data();
    void cascadeNew();
    void cascadeNeverEndsWhenEveryPlaceIsTaken();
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
    void centred();
};

static const geo::Rect kScreen{0, 0, 1440, 900};

void PlacementTest::cascade_data()
{
    QTest::addColumn<geo::Rect>("source");
    QTest::addColumn<std::optional<geo::Rect>>("visible");
    QTest::addColumn<geo::Rect>("expected");

    QTest::newRow("28 right and 28 down")
        << geo::Rect{100, 500, 320, 180} << std::optional(kScreen) << geo::Rect{128, 472, 320, 180};
    QTest::newRow("against the right edge")
        << geo::Rect{1120, 500, 320, 180} << std::optional(kScreen) << geo::Rect{1120, 472, 320, 180};
    QTest::newRow("10 above the bottom edge")
        << geo::Rect{100, 50, 320, 180} << std::optional(geo::Rect{0, 40, 1440, 835}) << geo::Rect{128, 40, 320, 180};
    QTest::newRow("left of the visible frame")
        << geo::Rect{-200, 500, 320, 300} << std::optional(geo::Rect{100, 0, 1340, 900})
        << geo::Rect{100, 472, 320, 300};
    QTest::newRow("wider than the screen: right edge wins")
        << geo::Rect{0, 500, 2000, 180} << std::optional(kScreen) << geo::Rect{-560, 472, 2000, 180};
    QTest::newRow("top not limited") << geo::Rect{100, 880, 320, 180} << std::optional(kScreen)
                                     << geo::Rect{128, 852, 320, 180};
    QTest::newRow("no screen: no limits")
        << geo::Rect{1120, 10, 320, 180} << std::optional<geo::Rect>() << geo::Rect{1148, -18, 320, 180};
}

void PlacementTest::cascade()
{
    QFETCH(geo::Rect, source);
    QFETCH(std::optional<geo::Rect>, visible);
    QFETCH(geo::Rect, expected);
    QCOMPARE(placement::cascade(source, visible), expected);
}

void PlacementTest::newNote_data()
{
    QTest::addColumn<geo::Rect>("current");
    QTest::addColumn<geo::Rect>("visible");
    QTest::addColumn<geo::Rect>("expected");

    // Beside a tall note: lined up with its top, not its bottom.
    QTest::newRow("room on the right") << geo::Rect{100, 300, 400, 250} << kScreen << geo::Rect{512, 370, 320, 180};
    QTest::newRow("exactly 332 from the right edge")
        << geo::Rect{788, 300, 320, 180} << kScreen << geo::Rect{1120, 300, 320, 180};
    QTest::newRow("one point short: goes left")
        << geo::Rect{789, 300, 320, 180} << kScreen << geo::Rect{457, 300, 320, 180};
    QTest::newRow("no room either side: left edge of the visible frame")
        << geo::Rect{200, 300, 1100, 180} << geo::Rect{50, 0, 1390, 900} << geo::Rect{50, 300, 320, 180};
    QTest::newRow("offset visible frame")
        << geo::Rect{1500, 100, 320, 500} << geo::Rect{1440, 0, 1920, 1080} << geo::Rect{1832, 420, 320, 180};
}

void PlacementTest::newNote()
{
    QFETCH(geo::Rect, current);
    QFETCH(geo::Rect, visible);
    QFETCH(geo::Rect, expected);
    QCOMPARE(placement::newNoteFrame(current, visible), expected);
}

// A 1440 x 900 screen with a 25-point panel at the top.
static const geo::Rect kLeft{0, 0, 1440, 875};

void PlacementTest::cascadeNew_data()
{
    QTest::addColumn<geo::Rect>("proposed");
    QTest::addColumn<QList<geo::Point>>("occupied");
    QTest::addColumn<geo::Rect>("expected");

    const geo::Rect centre{560, 347.5, 320, 180};
    QTest::newRow("free place: kept") << centre << QList<geo::Point>{{100, 100}} << centre;
    QTest::newRow("no windows: kept") << centre << QList<geo::Point>{} << centre;
    QTest::newRow("taken: 28 right, 28 down")
        << centre << QList<geo::Point>{{560, 347.5}} << geo::Rect{588, 319.5, 320, 180};
    QTest::newRow("whole pixels from the window system still match")
        << centre << QList<geo::Point>{{560, 347}} << geo::Rect{588, 319.5, 320, 180};
    // 17 right and 17 down of the place: it covers this place and the next.
    QTest::newRow("a note 17 off still covers the place")
        << centre << QList<geo::Point>{{577, 330.5}} << geo::Rect{616, 291.5, 320, 180};
    QTest::newRow("a note 27 up and left still covers it")
        << centre << QList<geo::Point>{{533, 374.5}} << geo::Rect{588, 319.5, 320, 180};
    QTest::newRow("a note a whole step off leaves it free") << centre << QList<geo::Point>{{532, 347.5}} << centre;
    QTest::newRow("off in x only by less than a step, far in y: free")
        << centre << QList<geo::Point>{{570, 100}} << centre;
    QTest::newRow("a chain of three: the fourth place")
        << centre << QList<geo::Point>{{616, 291.5}, {560, 347.5}, {588, 319.5}} << geo::Rect{644, 263.5, 320, 180};
    QTest::newRow("a gap in the chain is used")
        << centre << QList<geo::Point>{{560, 347.5}, {616, 291.5}} << geo::Rect{588, 319.5, 320, 180};
    QTest::newRow("step past the bottom: back to the top-left")
        << geo::Rect{600, 20, 320, 180} << QList<geo::Point>{{600, 20}} << geo::Rect{0, 695, 320, 180};
    QTest::newRow("step past the right edge: back to the top-left")
        << geo::Rect{1100, 400, 320, 180} << QList<geo::Point>{{1100, 400}} << geo::Rect{0, 695, 320, 180};
    QTest::newRow("top-left taken too: on from there")
        << geo::Rect{1100, 400, 320, 180} << QList<geo::Point>{{1100, 400}, {0, 695}} << geo::Rect{28, 667, 320, 180};
    QTest::newRow("exactly at the edge still fits")
        << geo::Rect{1092, 400, 320, 180} << QList<geo::Point>{{1092, 400}} << geo::Rect{1120, 372, 320, 180};
}

void PlacementTest::cascadeNew()
{
    QFETCH(geo::Rect, proposed);
    QFETCH(QList<geo::Point>, occupied);
    QFETCH(geo::Rect, expected);
    QCOMPARE(placement::cascadeNewNote(proposed, occupied, kLeft), expected);
}

void PlacementTest::cascadeNeverEndsWhenEveryPlaceIsTaken()
{
    // A window as wide as the screen has one place only; taken, the walk
    // gives up instead of going round for ever.
    const geo::Rect wide{0, 400, 1440, 180};
    QCOMPARE(placement::cascadeNewNote(wide, {{0, 400}, {0, 695}}, kLeft), (geo::Rect{0, 695, 1440, 180}));
}

void PlacementTest::minimumSize_data()
{
    QTest::addColumn<geo::Rect>("proposed");
    QTest::addColumn<geo::Rect>("expected");

    QTest::newRow("too small both ways: top edge held")
        << geo::Rect{100, 400, 200, 100} << geo::Rect{100, 320, 320, 180};
    QTest::newRow("too narrow only") << geo::Rect{10, 20, 300, 500} << geo::Rect{10, 20, 320, 500};
    QTest::newRow("too short only") << geo::Rect{10, 20, 500, 179} << geo::Rect{10, 19, 500, 180};
    QTest::newRow("large enough") << geo::Rect{10, 20, 321, 181} << geo::Rect{10, 20, 321, 181};
}

void PlacementTest::minimumSize()
{
    QFETCH(geo::Rect, proposed);
    QFETCH(geo::Rect, expected);
    QCOMPARE(placement::constrainToMinimum(proposed), expected);
    const geo::Size s = placement::minimumSize({proposed.width, proposed.height});
    QCOMPARE(s.width, expected.width);
    QCOMPARE(s.height, expected.height);
}

void PlacementTest::fitTarget_data()
{
    QTest::addColumn<double>("editorHeight");
    QTest::addColumn<double>("screenLimit");
    QTest::addColumn<double>("expected");

    QTest::newRow("empty content: minimum") << 0.0 << 875.0 << 180.0;
    QTest::newRow("100 of content") << 100.0 << 875.0 << 208.0;
    QTest::newRow("capped by the screen") << 2000.0 << 875.0 << 875.0;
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
    QTest::addColumn<double>("currentHeight");
    QTest::addColumn<double>("editorHeight");
    QTest::addColumn<std::optional<geo::Rect>>("expected");

    // Window at (100, 300), 320 wide: its top edge is at 300 + height.
    QTest::newRow("grows downward, top held") << 180.0 << 100.0 << std::optional(geo::Rect{100, 272, 320, 208});
    QTest::newRow("shrinks upward, top held") << 400.0 << 100.0 << std::optional(geo::Rect{100, 492, 320, 208});
    QTest::newRow("exactly 1 point: kept") << 207.0 << 100.0 << std::optional<geo::Rect>();
    QTest::newRow("1 point under: kept") << 209.0 << 100.0 << std::optional<geo::Rect>();
    QTest::newRow("1.5 points: resized") << 206.5 << 100.0 << std::optional(geo::Rect{100, 298.5, 320, 208});
    QTest::newRow("already at target") << 208.0 << 100.0 << std::optional<geo::Rect>();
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
    QCOMPARE(fitting.currentEditorHeight, editorHeight);
    QVERIFY(!fitting.isHeightManuallyReduced);
}

void PlacementTest::manualReduction()
{
    WindowFitting fitting;
    geo::Rect frame{100, 300, 320, 180};

    // Content needs 400 (editor 292); the window fits.
    auto next = fitting.resizeToFit(292, frame, 875);
    QVERIFY(next);
    QCOMPARE(next->height, 400.0);
    frame = *next;

    // The user drags it to 250: manually reduced.
    frame = geo::Rect{frame.x, frame.maxY() - 250, 320, 250};
    fitting.userResized(frame.height);
    QVERIFY(fitting.isHeightManuallyReduced);

    // More content does not resize it.
    QCOMPARE(fitting.resizeToFit(400, frame, 875), std::optional<geo::Rect>());
    QVERIFY(fitting.isHeightManuallyReduced);

    // Content needing 253 (more than 250 + 2) still leaves it alone.
    QCOMPARE(fitting.resizeToFit(145, frame, 875), std::optional<geo::Rect>());
    QVERIFY(fitting.isHeightManuallyReduced);

    // Needing 252: the flag clears and the window fits in the same call.
    next = fitting.resizeToFit(144, frame, 875);
    QVERIFY(!fitting.isHeightManuallyReduced);
    QVERIFY(next);
    QCOMPARE(next->height, 252.0);
    QCOMPARE(next->maxY(), frame.maxY());
}

void PlacementTest::tallerThanContentShrinksOnNextReport()
{
    WindowFitting fitting;
    geo::Rect frame{100, 300, 320, 208};
    QCOMPARE(fitting.resizeToFit(100, frame, 875), std::optional<geo::Rect>());

    // The user makes it taller than the content: not a reduction.
    frame = geo::Rect{100, 100, 320, 408};
    fitting.userResized(frame.height);
    QVERIFY(!fitting.isHeightManuallyReduced);

    // The next report shrinks it back, top held.
    const auto next = fitting.resizeToFit(100, frame, 875);
    QCOMPARE(next, std::optional(geo::Rect{100, 300, 320, 208}));

    // A window the screen keeps shorter than its content counts as reduced
    // after any user resize (the comparison is against the uncapped height).
    fitting.resizeToFit(2000, frame, 875);
    fitting.userResized(875);
    QVERIFY(fitting.isHeightManuallyReduced);
}

void PlacementTest::noWindowStillRecordsHeight()
{
    WindowFitting fitting;
    QCOMPARE(fitting.resizeToFit(321, std::nullopt, 875), std::optional<geo::Rect>());
    QCOMPARE(fitting.currentEditorHeight, 321.0);
    fitting.userResized(400);
    QVERIFY(fitting.isHeightManuallyReduced); // 321 + 108 - 2 > 400
}

void PlacementTest::formatPanel_data()
{
    QTest::addColumn<geo::Rect>("window");
    QTest::addColumn<QRectF>("selection");
    QTest::addColumn<geo::Rect>("expected");

    const geo::Rect win{100, 200, 320, 300}; // top edge at 500
    // Selection 100..140 across, y 50..70 in the editor: top 106, 106 - 48 > 4: above.
    // Centre x 120 + 16 = 136; centre y 106 - 28 = 78 below the top.
    QTest::newRow("above the selection") << win << QRectF(100, 50, 40, 20)
                                         << geo::Rect{100 + 136 - 80, 200 + (300 - 78) - 20, 160, 40};
    QTest::newRow("mid x 10: flush left")
        << win << QRectF(0, 50, 20, 20) << geo::Rect{100, 200 + (300 - 78) - 20, 160, 40};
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
    QTest::newRow("below may leave the window")
        << win << QRectF(100, -10, 40, 400) << geo::Rect{156, 500 - 446 - 48, 160, 40};
    // The window's buttons take x 0..78, y 0..34 from its top-left corner.
    // First line at the left: the bar above it (y 8..48) steps right of them.
    QTest::newRow("first line at the left: right of the buttons")
        << win << QRectF(0, 0, 60, 20) << geo::Rect{100 + 78, 500 - 8 - 40, 160, 40};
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

    QTest::newRow("no source: centred on screen")
        << std::optional<geo::Rect>() << kScreen << geo::Point{580, 330} << geo::Point{580, 330};
    QTest::newRow("no screen fallback is centred the same way")
        << std::optional<geo::Rect>() << placement::kFallbackVisibleFrame << geo::Point{580, 330}
        << geo::Point{580, 330};
    QTest::newRow("middle of the screen: both centred on the source")
        << std::optional(geo::Rect{500, 400, 320, 180}) << kScreen << geo::Point{520, 370} << geo::Point{520, 370};
    QTest::newRow("near the left edge: both held on screen")
        << std::optional(geo::Rect{0, 400, 200, 180}) << kScreen << geo::Point{0, 370} << geo::Point{0, 370};
    QTest::newRow("near the right edge: both held on screen")
        << std::optional(geo::Rect{1300, 400, 200, 180}) << kScreen << geo::Point{1160, 370} << geo::Point{1160, 370};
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
    QCOMPARE(placement::allNotesOriginForToolbar(source, panel, visible), toolbar);
    QCOMPARE(placement::allNotesOriginForSearch(source, panel, visible), search);
}

void PlacementTest::centred()
{
    QCOMPARE(placement::centred({320, 180}, geo::Rect{0, 40, 1440, 835}), (geo::Rect{560, 367.5, 320, 180}));
}

QTEST_APPLESS_MAIN(PlacementTest)
#include "tst_Placement.moc"
