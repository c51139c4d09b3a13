// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NewNotePlace.h"

#include "support/GeometryPrinters.h"

#include <QTest>

// Checks where newnote puts a note window, in coordinates whose y grows upwards, so a rect's x and
// y are its bottom-left corner and its top is y plus height. The _data slots fill tables of inputs
// and expected rects; the slot of the same name without _data runs once for each row and makes one
// call into newnote. Two cases that need just one call have no table. The expected rects share a
// few numbers: a 28-point diagonal step, a 12-point gap between neighbours and a 320 x 180 new
// note. No state passes from one test to the next.
Q_DECLARE_METATYPE(QList<geo::Point>)

class NewNotePlaceTest : public QObject
{
    Q_OBJECT
private slots:
    void besideSource_data();
    void besideSource();
    void besideCurrent_data();
    void besideCurrent();
    void offTakenPlaces_data();
    void offTakenPlaces();
    void cascadeNeverEndsWhenEveryPlaceIsTaken();
    void inPlaceOf_data();
    void inPlaceOf();
    void centred();
};

static const geo::Rect kScreen{0, 0, 1440, 900};

void NewNotePlaceTest::besideSource_data()
{
    QTest::addColumn<geo::Rect>("source");
    QTest::addColumn<std::optional<geo::Rect>>("visible");
    QTest::addColumn<geo::Rect>("expected");

    QTest::newRow("28 right and 28 down")
        << geo::Rect{100, 500, 320, 180} << std::optional(kScreen) << geo::Rect{128, 472, 320, 180};
    // 1120 + 28 = 1148 would stick out, as the last x that fits is 1440 - 320 = 1120. The step
    // down in y is still made.
    QTest::newRow("against the right edge")
        << geo::Rect{1120, 500, 320, 180} << std::optional(kScreen) << geo::Rect{1120, 472, 320, 180};
    // 50 - 28 = 22 lies below the frame's bottom at 40, so y is raised to 40.
    QTest::newRow("10 above the bottom edge")
        << geo::Rect{100, 50, 320, 180} << std::optional(geo::Rect{0, 40, 1440, 835}) << geo::Rect{128, 40, 320, 180};
    QTest::newRow("left of the visible frame")
        << geo::Rect{-200, 500, 320, 300} << std::optional(geo::Rect{100, 0, 1340, 900})
        << geo::Rect{100, 472, 320, 300};
    // The two x limits clash: the left edge asks for at least 0, the right edge for at most 1440 -
    // 2000 = -560.
    QTest::newRow("wider than the screen: right edge wins")
        << geo::Rect{0, 500, 2000, 180} << std::optional(kScreen) << geo::Rect{-560, 472, 2000, 180};
    // The top ends at 852 + 180 = 1032, above the screen's 900, and stays there: y is limited only
    // from below.
    QTest::newRow("top not limited") << geo::Rect{100, 880, 320, 180} << std::optional(kScreen)
                                     << geo::Rect{128, 852, 320, 180};
    QTest::newRow("no screen: no limits")
        << geo::Rect{1120, 10, 320, 180} << std::optional<geo::Rect>() << geo::Rect{1148, -18, 320, 180};
}

void NewNotePlaceTest::besideSource()
{
    QFETCH(geo::Rect, source);
    QFETCH(std::optional<geo::Rect>, visible);
    QFETCH(geo::Rect, expected);
    QCOMPARE(newnote::besideSource(source, visible), expected);
}

void NewNotePlaceTest::besideCurrent_data()
{
    QTest::addColumn<geo::Rect>("current");
    QTest::addColumn<geo::Rect>("visible");
    QTest::addColumn<geo::Rect>("expected");

    // Beside a tall note: lined up with its top, not its bottom.
    QTest::newRow("room on the right") << geo::Rect{100, 300, 400, 250} << kScreen << geo::Rect{512, 370, 320, 180};
    // The gap and the new note need 12 + 320 points, and 788 + 320 + 332 = 1440 just fits.
    QTest::newRow("exactly 332 from the right edge")
        << geo::Rect{788, 300, 320, 180} << kScreen << geo::Rect{1120, 300, 320, 180};
    // 789 + 320 + 332 = 1441 is one too many, so x becomes 789 - 12 - 320 = 457.
    QTest::newRow("one point short: goes left")
        << geo::Rect{789, 300, 320, 180} << kScreen << geo::Rect{457, 300, 320, 180};
    // On the right 1300 + 332 passes 1440, on the left 200 - 332 = -132 is before 50, so x falls
    // back to 50.
    QTest::newRow("no room either side: left edge of the visible frame")
        << geo::Rect{200, 300, 1100, 180} << geo::Rect{50, 0, 1390, 900} << geo::Rect{50, 300, 320, 180};
    // Room is measured to the frame's own right edge, 1440 + 1920 = 3360, not to its width. y is
    // 100 + 500 - 180 = 420.
    QTest::newRow("offset visible frame")
        << geo::Rect{1500, 100, 320, 500} << geo::Rect{1440, 0, 1920, 1080} << geo::Rect{1832, 420, 320, 180};
}

void NewNotePlaceTest::besideCurrent()
{
    QFETCH(geo::Rect, current);
    QFETCH(geo::Rect, visible);
    QFETCH(geo::Rect, expected);
    QCOMPARE(newnote::besideCurrent(current, visible), expected);
}

// A 1440 x 900 screen with a 25-point panel at the top.
static const geo::Rect kLeft{0, 0, 1440, 875};

void NewNotePlaceTest::offTakenPlaces_data()
{
    QTest::addColumn<geo::Rect>("proposed");
    // Bottom-left corners of the open windows. One takes a place when it is less than 28 away in
    // both x and y; the walk then tries the next place, 28 right and 28 down.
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
    // 27 is under the step in both axes, so the first place is taken; the next is 55 away and
    // free.
    QTest::newRow("a note 27 up and left still covers it")
        << centre << QList<geo::Point>{{533, 374.5}} << geo::Rect{588, 319.5, 320, 180};
    QTest::newRow("a note a whole step off leaves it free") << centre << QList<geo::Point>{{532, 347.5}} << centre;
    QTest::newRow("off in x only by less than a step, far in y: free")
        << centre << QList<geo::Point>{{570, 100}} << centre;
    // The corners are listed out of order on purpose: the result must not depend on the order of
    // the list.
    QTest::newRow("a chain of three: the fourth place")
        << centre << QList<geo::Point>{{616, 291.5}, {560, 347.5}, {588, 319.5}} << geo::Rect{644, 263.5, 320, 180};
    QTest::newRow("a gap in the chain is used")
        << centre << QList<geo::Point>{{560, 347.5}, {616, 291.5}} << geo::Rect{588, 319.5, 320, 180};
    // The step leads to 628, -8, below the frame, so the walk starts again at x 0 and y 875 - 180
    // = 695.
    QTest::newRow("step past the bottom: back to the top-left")
        << geo::Rect{600, 20, 320, 180} << QList<geo::Point>{{600, 20}} << geo::Rect{0, 695, 320, 180};
    QTest::newRow("step past the right edge: back to the top-left")
        << geo::Rect{1100, 400, 320, 180} << QList<geo::Point>{{1100, 400}} << geo::Rect{0, 695, 320, 180};
    QTest::newRow("top-left taken too: on from there")
        << geo::Rect{1100, 400, 320, 180} << QList<geo::Point>{{1100, 400}, {0, 695}} << geo::Rect{28, 667, 320, 180};
    // 1092 + 28 + 320 = 1440 touches the edge without passing it, so there is no jump to the
    // top-left.
    QTest::newRow("exactly at the edge still fits")
        << geo::Rect{1092, 400, 320, 180} << QList<geo::Point>{{1092, 400}} << geo::Rect{1120, 372, 320, 180};
}

void NewNotePlaceTest::offTakenPlaces()
{
    QFETCH(geo::Rect, proposed);
    QFETCH(QList<geo::Point>, occupied);
    QFETCH(geo::Rect, expected);
    QCOMPARE(newnote::offTakenPlaces(proposed, occupied, kLeft), expected);
}

void NewNotePlaceTest::cascadeNeverEndsWhenEveryPlaceIsTaken()
{
    // A window as wide as the screen has one place only; taken, the walk
    // gives up instead of going round for ever.
    const geo::Rect wide{0, 400, 1440, 180};
    // No step right fits a 1440-wide note, so the walk goes from 0, 400 to 0, 695 and from there
    // back to the same place. That taken place is the answer. The parentheses round the expected
    // rect keep its commas from splitting the macro's arguments.
    QCOMPARE(newnote::offTakenPlaces(wide, {{0, 400}, {0, 695}}, kLeft), (geo::Rect{0, 695, 1440, 180}));
}

void NewNotePlaceTest::centred()
{
    // The frame's own origin counts: y is 40 + (835 - 180) / 2 = 367.5, and the half point is not
    // rounded away.
    QCOMPARE(newnote::centredOn(geo::Rect{0, 40, 1440, 835}), (geo::Rect{560, 367.5, 320, 180}));
}

void NewNotePlaceTest::inPlaceOf_data()
{
    // With y growing upwards, holding the top means moving y: 300 + 350 - 180 = 470 in the first
    // row.
    QTest::addColumn<geo::Rect>("oldFrame");
    QTest::addColumn<geo::Rect>("expected");

    // Left and top edges held, whatever size the old window had.
    QTest::newRow("a tall window") << geo::Rect{40, 300, 500, 350} << geo::Rect{40, 470, 320, 180};
    QTest::newRow("a new-note sized window") << geo::Rect{100, 200, 320, 180} << geo::Rect{100, 200, 320, 180};
    // Nothing is pulled back onto the screen: x stays -50 and y becomes -20 + 100 - 180 = -100.
    QTest::newRow("off the left of the screen") << geo::Rect{-50, -20, 320, 100} << geo::Rect{-50, -100, 320, 180};
}

void NewNotePlaceTest::inPlaceOf()
{
    QFETCH(geo::Rect, oldFrame);
    QFETCH(geo::Rect, expected);
    QCOMPARE(newnote::inPlaceOf(oldFrame), expected);
}

QTEST_APPLESS_MAIN(NewNotePlaceTest)
#include "tst_NewNotePlace.moc"
