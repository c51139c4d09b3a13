// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewTestUtil.h"

#include "views/NoteColorPicker.h"
#include "views/NoteToolbar.h"

#include <QtTest>

// The note view's layout rules, as numbers and as the widgets they place.
class NoteViewLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void heightLimit_data();
    void heightLimit();
    void edgeFades_data();
    void edgeFades();
    void editorFrameFollowsLimit_data();
    void editorFrameFollowsLimit();
    void fadesFollowScrollReports();
    void controlsSitInTheirBands();
    void gridSitsAboveTheDot_data();
    void gridSitsAboveTheDot();
    void pressBelowTheTextPutsTheCaretAtItsEnd_data();
    void pressBelowTheTextPutsTheCaretAtItsEnd();
};

// A window of 320 x 400 with text 100 high: the editor spans y 56..156, the
// footer starts at 348. Between them lies the editor's area below its text.
void NoteViewLayoutTest::pressBelowTheTextPutsTheCaretAtItsEnd_data()
{
    // The points sit on both sides of each border. The column is 320 - 2 * 16 = 288 wide from x =
    // 16, so 303 is its last pixel and 304 belongs to the margin. The footer starts at 56 + 292 =
    // 348, which makes 347 the last row that takes the caret.
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("caret");
    QTest::newRow("just below the editor") << QPoint(100, 157) << true;
    QTest::newRow("just above the footer") << QPoint(100, 347) << true;
    QTest::newRow("left edge of the column") << QPoint(16, 250) << true;
    QTest::newRow("right edge of the column") << QPoint(303, 250) << true;
    QTest::newRow("left margin: drags") << QPoint(15, 250) << false;
    QTest::newRow("right margin: drags") << QPoint(304, 250) << false;
    QTest::newRow("footer: drags") << QPoint(100, 348) << false;
    QTest::newRow("header: drags") << QPoint(100, 30) << false;
}

void NoteViewLayoutTest::pressBelowTheTextPutsTheCaretAtItsEnd()
{
    QFETCH(QPoint, at);
    QFETCH(bool, caret);
    ViewFixture f(QStringLiteral("Hello"));
    NoteView &view = f.makeView(true, QSize(320, 400));
    view.show();
    f.page->finishLoad();
    f.page->reportContent(FakeEditorPage::null(), 100.0);
    // Confirms the starting layout the table relies on; with another editor height the rows would
    // test other areas.
    QCOMPARE(view.editorWidget()->geometry(), QRect(16, 56, 288, 100));
    // Drops the calls made while loading, so that what is left afterwards comes from the press.
    f.page->calls.clear();

    // Built by hand instead of with QTest::mousePress(), because the test has to read the event's
    // accepted state afterwards.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QCOMPARE(view.isBelowText(QPointF(at)), caret);
    // taken by the view, or left to the window, which moves the note
    QCOMPARE(press.isAccepted(), caret);
    // An accepted press sends exactly one call to the page, and a press that is left to the window
    // sends none.
    QCOMPARE(f.page->calls, caret ? QList<pagescripts::Call>{pagescripts::FocusEnd{}} : QList<pagescripts::Call>{});
}

// The rows fit a height less 108, but at least 56: 400 gives 292 and 164 gives exactly 56. At 150
// the difference would be 42, and at 0 it would be negative, so the minimum applies to both.
void NoteViewLayoutTest::heightLimit_data()
{
    QTest::addColumn<double>("viewHeight");
    QTest::addColumn<double>("limit");
    QTest::newRow("400") << 400.0 << 292.0;
    QTest::newRow("new window 180") << 180.0 << 72.0;
    QTest::newRow("150 clamps to 56") << 150.0 << 56.0;
    QTest::newRow("exactly 164") << 164.0 << 56.0;
    QTest::newRow("zero") << 0.0 << 56.0;
}

void NoteViewLayoutTest::heightLimit()
{
    QFETCH(double, viewHeight);
    QFETCH(double, limit);
    QCOMPARE(NoteCard::editorHeightLimit(viewHeight), limit);
}

// Text is scrollable only when it is higher than the limit, so 292 against 292 is not. An edge
// fades when more than 4 is hidden beyond it, except that at the very top the bottom edge fades
// whatever its reported value.
void NoteViewLayoutTest::edgeFades_data()
{
    QTest::addColumn<double>("viewHeight");
    QTest::addColumn<double>("editorHeight");
    QTest::addColumn<double>("scrollTop");
    QTest::addColumn<double>("scrollBottom");
    QTest::addColumn<bool>("scrollable");
    QTest::addColumn<bool>("top");
    QTest::addColumn<bool>("bottom");
    // H 400 gives a limit of 292.
    QTest::newRow("fits: no fades") << 400.0 << 250.0 << 0.0 << 0.0 << false << false << false;
    QTest::newRow("fits: scroll values ignored") << 400.0 << 250.0 << 100.0 << 100.0 << false << false << false;
    QTest::newRow("exactly the limit is not scrollable") << 400.0 << 292.0 << 50.0 << 50.0 << false << false << false;
    // Text of 600 in a limit of 292 has 308 to scroll, so it can't be at its top and its end
    // together. With 0 for both, the top counts, and the bottom edge fades before any scroll
    // report has come.
    QTest::newRow("at the top: bottom only") << 400.0 << 600.0 << 0.0 << 0.0 << true << false << true;
    QTest::newRow("at the top, bottom reported") << 400.0 << 600.0 << 0.0 << 308.0 << true << false << true;
    QTest::newRow("middle: both") << 400.0 << 600.0 << 100.0 << 100.0 << true << true << true;
    QTest::newRow("end: top only") << 400.0 << 600.0 << 308.0 << 0.0 << true << true << false;
    // Exactly 4 does not fade yet; 4.5 and 5 in the rows below do.
    QTest::newRow("top exactly 4, bottom 4") << 400.0 << 600.0 << 4.0 << 4.0 << true << false << false;
    QTest::newRow("top exactly 4, bottom 0") << 400.0 << 600.0 << 4.0 << 0.0 << true << false << false;
    QTest::newRow("top 4, bottom 5") << 400.0 << 600.0 << 4.0 << 5.0 << true << false << true;
    QTest::newRow("top 4.5, bottom 0") << 400.0 << 600.0 << 4.5 << 0.0 << true << true << false;
    // Only 1 is left at the bottom, less than the threshold, and still it fades because the scroll
    // position is 0.
    QTest::newRow("tiny window, limit 56") << 150.0 << 57.0 << 0.0 << 1.0 << true << false << true;
}

void NoteViewLayoutTest::edgeFades()
{
    QFETCH(double, viewHeight);
    QFETCH(double, editorHeight);
    QFETCH(double, scrollTop);
    QFETCH(double, scrollBottom);
    QFETCH(bool, scrollable);
    QFETCH(bool, top);
    QFETCH(bool, bottom);
    const NoteCard::EdgeFades f = NoteCard::edgeFades(viewHeight, editorHeight, scrollTop, scrollBottom);
    QCOMPARE(f.scrollable, scrollable);
    QCOMPARE(f.top, top);
    QCOMPARE(f.bottom, bottom);
}

// The frame starts at (16, 56) and is 320 - 2 * 16 = 288 wide. Its height is the reported one up
// to the limit for the window: 250 stays, while 600 becomes 292, or 56 in a window 150 high.
void NoteViewLayoutTest::editorFrameFollowsLimit_data()
{
    QTest::addColumn<int>("viewHeight");
    QTest::addColumn<double>("reportedHeight");
    QTest::addColumn<QRect>("frame");
    QTest::newRow("short text") << 400 << 250.0 << QRect(16, 56, 288, 250);
    QTest::newRow("long text capped at 292") << 400 << 600.0 << QRect(16, 56, 288, 292);
    QTest::newRow("150 high window: 56") << 150 << 600.0 << QRect(16, 56, 288, 56);
}

void NoteViewLayoutTest::editorFrameFollowsLimit()
{
    QFETCH(int, viewHeight);
    QFETCH(double, reportedHeight);
    QFETCH(QRect, frame);

    ViewFixture f(QStringLiteral("Hello"));
    NoteView &view = f.makeView(true, QSize(320, viewHeight));
    view.show();
    // Connected before the page loads, so a height sent too early would raise the count above 1.
    QSignalSpy heights(&view, &NoteView::editorHeightChanged);
    f.page->finishLoad();
    f.page->reportContent(FakeEditorPage::null(), reportedHeight);

    QCOMPARE(heights.count(), 1);
    QCOMPARE(heights.at(0).at(0).toDouble(), reportedHeight);
    // The view keeps the full reported height and caps only the frame. The edge fades need the
    // full height to tell that the text is longer than its frame.
    QCOMPARE(view.editorHeight(), reportedHeight);
    QVERIFY(view.editorWidget());
    QCOMPARE(view.editorWidget()->geometry(), frame);
    // The widget and the static rule must agree, as other tests rely on the rule alone.
    QCOMPARE(NoteCard::editorFrame(QSizeF(320, viewHeight), reportedHeight).toRect(), frame);
}

void NoteViewLayoutTest::fadesFollowScrollReports()
{
    // A fading edge is sent as 52 and a plain one as 0.
    const auto script = [](bool top, bool bottom) { return pagescripts::SetEdgeFades{top ? 52 : 0, bottom ? 52 : 0}; };
    using Fades = QList<pagescripts::SetEdgeFades>;
    ViewFixture f(QStringLiteral("Long"));
    NoteView &view = f.makeView(true, QSize(320, 400));
    view.show();
    f.page->finishLoad();
    // The page is told its fades on loading even when there are none.
    QCOMPARE(f.page->callsOf<pagescripts::SetEdgeFades>().last(), script(false, false));

    // Scrollable at the top: only the bottom edge fades.
    f.page->calls.clear();
    f.page->reportContent(FakeEditorPage::null(), 600.0);
    // The fields are scrollable, top and bottom, in this order.
    QCOMPARE(view.currentEdgeFades(), (NoteView::EdgeFades{true, false, true}));
    QCOMPARE(f.page->callsOf<pagescripts::SetEdgeFades>(), Fades{script(false, true)});

    // In the middle: both; at the end: only the top. Reports that change
    // nothing send nothing.
    f.page->calls.clear();
    // At scroll position 0 the bottom edge fades already, so this first report changes nothing.
    // Moving to 100 adds the top fade and sends one call. At 308 with 100 still below, both
    // remain. Bottom 0 then ends the lower fade and sends the second call, and its repeat sends
    // none.
    f.bridge.setScrollBottom(100);
    f.bridge.setScrollTop(100);
    f.bridge.setScrollTop(308);
    f.bridge.setScrollBottom(0);
    f.bridge.setScrollBottom(0);
    QCOMPARE(view.currentEdgeFades(), (NoteView::EdgeFades{true, true, false}));
    QCOMPARE(f.page->callsOf<pagescripts::SetEdgeFades>(), (Fades{script(true, true), script(true, false)}));

    // A reload starts the page afresh: it hears the fades again.
    f.page->calls.clear();
    f.page->finishLoad();
    // The view keeps its fades across a reload and sends them again though they haven't changed.
    QCOMPARE(f.page->callsOf<pagescripts::SetEdgeFades>(), Fades{script(true, false)});

    // Short text again: nothing fades, whatever the scroll values.
    f.page->reportContent(FakeEditorPage::null(), 100.0);
    // The bridge still holds a scroll position of 308 here, but 100 is below the limit of 292, so
    // it has no effect.
    QCOMPARE(view.currentEdgeFades(), (NoteView::EdgeFades{false, false, false}));
    QCOMPARE(f.page->callsOf<pagescripts::SetEdgeFades>().last(), script(false, false));
}

void NoteViewLayoutTest::controlsSitInTheirBands()
{
    ViewFixture f(QStringLiteral("Hello"));
    // Hovered before the view is made, because the toolbar is shown only while the window is
    // hovered.
    f.bridge.setWindowHovered(true);
    NoteView &view = f.makeView(true, QSize(320, 180));
    view.show();
    view.finishAnimations();

    // Header row 8..40, trailing margin 8: the 36-high toolbar is centred on it.
    const QRect toolbar = toolbarOf(view)->geometry();
    // QRect's right() is the last pixel inside, one less than the edge, hence the + 1 here and for
    // the dot.
    QCOMPARE(toolbar.right() + 1, 320 - 8);
    // The row's middle is 8 + 16 = 24. An even height has no middle pixel and center() rounds
    // down: rows 6 to 41 give 23, so 1 is added.
    QCOMPARE(toolbar.center().y() + 1, 24);
    QCOMPARE(toolbar.size(), QSize(NoteToolbar::kWidth, 36));

    // Footer row 36 high, 8 above the bottom, 16 in from the trailing side.
    const QRect dot = pickerOf(view)->geometry();
    QCOMPARE(dot.size(), QSize(18, 18));
    QCOMPARE(dot.right() + 1, 320 - 16);
    // Half of the 18-high dot is 9, and half of the footer row is 18, so both sides are the middle
    // at 154.
    QCOMPARE(dot.top() + 9, 180 - 8 - 18);

    QVERIFY(toolbarOf(view)->isVisible());
    QVERIFY(pickerOf(view)->isVisible());
    // The grid and the click-away layer stay hidden until the picker is opened, even with the
    // window hovered.
    QVERIFY(!gridOf(view)->isVisible());
    QVERIFY(!clickAwayOf(view)->isVisible());
}

void NoteViewLayoutTest::gridSitsAboveTheDot_data()
{
    QTest::addColumn<QRectF>("dot");
    QTest::newRow("18 in a 320 window") << QRectF(286, 137, 18, 18);
    QTest::newRow("circle 30") << QRectF(100, 300, 30, 30);
    QTest::newRow("circle 10, fractional") << QRectF(50.5, 80.25, 10, 10);
}

void NoteViewLayoutTest::gridSitsAboveTheDot()
{
    QFETCH(QRectF, dot);
    const QRectF card = ColorSwatchGrid::cardRectAbove(dot);
    // QRectF's edges are the true ones, so no + 1 is needed. A dot at (286, 137) puts the card's
    // bottom at 131 and its right edge at 304; at 122 by 66 it then starts at (182, 65).
    QCOMPARE(card.bottom(), dot.top() - 6);
    QCOMPARE(card.right(), dot.right());
    // Four 22-point columns with 6 between, two rows, 8 margins.
    QCOMPARE(card.size(), QSizeF(4 * 22 + 3 * 6 + 16, 2 * 22 + 6 + 16));

    // The widget keeps the card at that place, with room for the shadow.
    QWidget parent;
    ColorSwatchGrid grid(&parent);
    grid.placeAbove(dot);
    const QPoint parentOrigin = parent.mapToGlobal(QPoint(0, 0));
    // The grid's position is taken in screen coordinates, so the parent's origin is subtracted to
    // compare with the card. Widgets sit on whole pixels, so for the fractional dot cardRect() has
    // to carry the fraction.
    QCOMPARE(grid.cardRect().translated(grid.geometry().topLeft() - parentOrigin), card);
    // A widget can't paint outside its own rectangle, so a card reaching over it would be cut off.
    QVERIFY(QRectF(grid.rect()).contains(grid.cardRect()));
}

QTEST_MAIN(NoteViewLayoutTest)
#include "tst_NoteViewLayout.moc"
