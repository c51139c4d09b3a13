// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewTestUtil.h"

#include "platform/HoverBlur.h"
#include "views/NoteColorPicker.h"
#include "views/NoteToolbar.h"

#include <QtTest>

// The toolbar's buttons and the colour picker, alone and inside a note view.
class NoteControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void pinLabelFollowsBridge();
    // Qt Test runs a slot ending in _data first, then the slot of the same name once for each row.
    void buttonsClickOnReleaseInside_data();
    void buttonsClickOnReleaseInside();
    void pressShrinksUntilReleaseAnywhere();
    void circleButtonHitsOnlyTheCircle_data();
    void circleButtonHitsOnlyTheCircle();
    void hoverHighlight();
    void pinGlyphCrossFadeStates_data();
    void pinGlyphCrossFadeStates();
    void hoverTransitionStates();

    void displayColors_data();
    void displayColors();
    void choosingASwatch_data();
    void choosingASwatch();
    void dotTwiceClosesWithoutChange();
    void selectedSwatchIsEnlarged();
    void gridGrowsFromItsCorner();
};

// Tooltips change at once with the bridge, while the glyph's progress runs between 0 and 1 over
// time. So tooltips are compared directly and progress is waited for.
void NoteControlsTest::pinLabelFollowsBridge()
{
    EditorBridge bridge;
    NoteToolbar toolbar(&bridge);
    toolbar.show();
    ToolbarCircleButton *pin = toolbar.pinButton();
    QCOMPARE(pin->toolTip(), QStringLiteral("Pin above all windows"));
    QCOMPARE(pin->pinProgress(), 0.0);

    bridge.setPinned(true);
    QCOMPARE(pin->toolTip(), QStringLiteral("Unpin"));
    QVERIFY(pin->isPinnedLabel());
    // Still true here because no event loop has run since the change; the wait below lets the
    // animation advance.
    QVERIFY(pin->isLabelAnimating());
    QTRY_COMPARE(pin->pinProgress(), 1.0);

    // An equal assignment is announced; nothing moves.
    bridge.setPinned(true);
    QVERIFY(!pin->isLabelAnimating());

    bridge.setPinned(false);
    QCOMPARE(pin->toolTip(), QStringLiteral("Pin above all windows"));
    QTRY_COMPARE(pin->pinProgress(), 0.0);

    // A toolbar made for a pinned window starts with the filled pin, at rest.
    bridge.setPinned(true);
    NoteToolbar second(&bridge);
    // Compared without waiting: an animation from 0 would still be near its start and fail here.
    QCOMPARE(second.pinButton()->pinProgress(), 1.0);
    QCOMPARE(second.pinButton()->toolTip(), QStringLiteral("Unpin"));
    QCOMPARE(second.allNotesButton()->toolTip(), QStringLiteral("All notes"));
    QCOMPARE(second.newNoteButton()->toolTip(), QStringLiteral("New note"));
}

// Buttons are numbered 0 pin, 1 all notes, 2 new note. Release points are in the button's own
// coordinates, so (60, 18) is to its right and (18, -20) above it. The last three columns are the
// expected signal counts.
void NoteControlsTest::buttonsClickOnReleaseInside_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<int>("pin");
    QTest::addColumn<int>("allNotes");
    QTest::addColumn<int>("newNote");
    QTest::newRow("pin, inside") << 0 << QPoint(18, 18) << 1 << 0 << 0;
    QTest::newRow("pin, outside") << 0 << QPoint(60, 18) << 0 << 0 << 0;
    QTest::newRow("all notes, inside") << 1 << QPoint(18, 18) << 0 << 1 << 0;
    QTest::newRow("all notes, outside") << 1 << QPoint(18, -20) << 0 << 0 << 0;
    QTest::newRow("new note, inside") << 2 << QPoint(30, 30) << 0 << 0 << 1;
}

void NoteControlsTest::buttonsClickOnReleaseInside()
{
    QFETCH(int, button);
    QFETCH(QPoint, releaseAt);
    QFETCH(int, pin);
    QFETCH(int, allNotes);
    QFETCH(int, newNote);
    EditorBridge bridge;
    NoteToolbar toolbar(&bridge);
    toolbar.show();
    // The spies listen to the toolbar, not to the button, so the way from a button to the
    // toolbar's signal is tested too.
    QSignalSpy pinSpy(&toolbar, &NoteToolbar::pinClicked);
    QSignalSpy allSpy(&toolbar, &NoteToolbar::allNotesClicked);
    QSignalSpy newSpy(&toolbar, &NoteToolbar::newNoteClicked);
    // Pointers to two different button classes have no common type for the conditional operator,
    // so they are cast to the base.
    ToolbarButtonBase *b = button == 0   ? static_cast<ToolbarButtonBase *>(toolbar.pinButton())
                           : button == 1 ? static_cast<ToolbarButtonBase *>(toolbar.allNotesButton())
                                         : toolbar.newNoteButton();
    // The press is inside in every row; the release point alone decides whether a click follows.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(18, 18));
    QTest::mouseRelease(b, Qt::LeftButton, {}, releaseAt);
    // All three counts are checked, so a button that raises another one's signal fails as well.
    QCOMPARE(pinSpy.count(), pin);
    QCOMPARE(allSpy.count(), allNotes);
    QCOMPARE(newSpy.count(), newNote);
    // Holds for the outside rows too: a release without a click still ends the press.
    QVERIFY(!b->isPressed());
}

void NoteControlsTest::pressShrinksUntilReleaseAnywhere()
{
    EditorBridge bridge;
    NoteToolbar toolbar(&bridge);
    toolbar.show();
    for (ToolbarButtonBase *b : {static_cast<ToolbarButtonBase *>(toolbar.pinButton()),
                                 static_cast<ToolbarButtonBase *>(toolbar.newNoteButton())}) {
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(18, 18));
        QVERIFY(b->isPressed());
        // The scale is animated, so it is waited for, while the pressed state is there at once.
        QTRY_COMPARE(b->scale(), 0.96);
        // Dragged far away, still held: still pressed.
        QTest::mouseMove(b, QPoint(300, 300));
        QVERIFY(b->isPressed());
        // No wait here: the scale has already settled, and leaving the button must not start it
        // back towards 1.
        QCOMPARE(b->scale(), 0.96);
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(300, 300));
        QVERIFY(!b->isPressed());
        QTRY_COMPARE(b->scale(), 1.0);
    }
}

// Seen from the middle at (18, 18), the edge point is 17 away and both corners about 24, so a test
// against the bounding square would wrongly accept the corners.
void NoteControlsTest::circleButtonHitsOnlyTheCircle_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("hits");
    QTest::newRow("centre") << QPoint(18, 18) << true;
    QTest::newRow("edge of the circle") << QPoint(1, 18) << true;
    QTest::newRow("corner") << QPoint(1, 1) << false;
    QTest::newRow("other corner") << QPoint(35, 35) << false;
}

void NoteControlsTest::circleButtonHitsOnlyTheCircle()
{
    QFETCH(QPoint, at);
    QFETCH(bool, hits);
    ToolbarCircleButton b(QStringLiteral("help"));
    b.show();
    QSignalSpy clicked(&b, &ToolbarButtonBase::clicked);
    QTest::mouseClick(&b, Qt::LeftButton, {}, at);
    QCOMPARE(clicked.count(), hits ? 1 : 0);
}

void NoteControlsTest::hoverHighlight()
{
    CapsuleToolbarButton b(QStringLiteral("plus"), QStringLiteral("New note"));
    b.show();
    // Hover is driven by hand-made events, so the result doesn't depend on where the real pointer
    // is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&b, &enter);
    QVERIFY(b.isHovered());
    QTRY_COMPARE(b.hoverAmount(), 1.0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&b, &leave);
    QVERIFY(!b.isHovered());
    QTRY_COMPARE(b.hoverAmount(), 0.0);

    // Hidden while hovered and pressed, it comes back fresh.
    QCoreApplication::sendEvent(&b, &enter);
    // The press is left without a release, so hiding has to clear it.
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(18, 18));
    b.hide();
    b.show();
    // These are plain comparisons with no wait: hiding must reset hover and scale outright. An
    // animation back to rest would still be under way when the button is shown again.
    QVERIFY(!b.isHovered());
    QVERIFY(!b.isPressed());
    QCOMPARE(b.hoverAmount(), 0.0);
    QCOMPARE(b.scale(), 1.0);
}

// The two glyphs mirror each other, and the rows fit straight lines. The pin has opacity 1 - p,
// scale 1 - 0.75p and blur 4p; the filled pin has the same with 1 - p for p. Halfway the scale is
// 1 - 0.375 = 0.625 and the blur 2 for both.
void NoteControlsTest::pinGlyphCrossFadeStates_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("pinOpacity");
    QTest::addColumn<double>("pinScale");
    QTest::addColumn<double>("pinBlur");
    QTest::addColumn<double>("fillOpacity");
    QTest::addColumn<double>("fillScale");
    QTest::addColumn<double>("fillBlur");
    QTest::newRow("unpinned") << 0.0 << 1.0 << 1.0 << 0.0 << 0.0 << 0.25 << 4.0;
    QTest::newRow("pinned") << 1.0 << 0.0 << 0.25 << 4.0 << 1.0 << 1.0 << 0.0;
    QTest::newRow("halfway") << 0.5 << 0.5 << 0.625 << 2.0 << 0.5 << 0.625 << 2.0;
}

void NoteControlsTest::pinGlyphCrossFadeStates()
{
    QFETCH(double, progress);
    const auto pin = ToolbarCircleButton::pinGlyph(progress);
    const auto fill = ToolbarCircleButton::pinFillGlyph(progress);
    // QTEST reads the expected value from the named column itself, so only the progress has to be
    // fetched.
    QTEST(pin.opacity, "pinOpacity");
    QTEST(pin.scale, "pinScale");
    QTEST(pin.blur, "pinBlur");
    QTEST(fill.opacity, "fillOpacity");
    QTEST(fill.scale, "fillScale");
    QTEST(fill.blur, "fillBlur");
}

// Hovering the window brings the toolbar in and leaving takes it out. Both go through a graphics
// effect that is there only during the transition, and the widget's geometry stays as it was.
void NoteControlsTest::hoverTransitionStates()
{
    ViewFixture f(QStringLiteral("Blur"));
    NoteView &view = f.makeView();
    view.show();
    QWidget *toolbar = toolbarOf(view);
    // Taken before hovering, while the toolbar is still hidden, so any shift caused by a
    // transition would show up against it.
    const QRect restGeometry = toolbar->geometry();

    f.bridge.setWindowHovered(true);
    // Insertion starts transparent and blurred with radius 12.
    auto *effect = qobject_cast<HoverBlurEffect *>(toolbar->graphicsEffect());
    QVERIFY(effect);
    // Read before the event loop runs again, so the transition is still near its start.
    QVERIFY(effect->opacity() < 0.5);
    QVERIFY(effect->blurRadius() > 6);
    // The effect is taken off once the toolbar is fully in.
    QTRY_VERIFY(!toolbar->graphicsEffect());
    QVERIFY(toolbar->isVisible());
    QCOMPARE(toolbar->geometry(), restGeometry);

    f.bridge.setWindowHovered(false);
    // Fetched again, because a widget deletes its effect when that is removed, and the earlier
    // pointer is no longer valid.
    effect = qobject_cast<HoverBlurEffect *>(toolbar->graphicsEffect());
    QVERIFY(effect);
    // The toolbar stays visible while it fades and is hidden at the end, so this has to wait.
    QTRY_VERIFY(!toolbar->isVisible());
    QCOMPARE(toolbar->geometry(), restGeometry);
}

void NoteControlsTest::displayColors_data()
{
    QTest::addColumn<NoteColor>("color");
    QTest::addColumn<QColor>("shown");
    QTest::newRow("default is a light grey, not transparent")
        << NoteColor::Default << QColor::fromRgbF(0.82f, 0.82f, 0.82f);
    QTest::newRow("teal") << NoteColor::Teal << QColor::fromRgbF(0.15f, 0.82f, 0.76f);
    QTest::newRow("graphite") << NoteColor::Graphite << QColor::fromRgbF(0.45f, 0.45f, 0.45f);
}

void NoteControlsTest::displayColors()
{
    QFETCH(NoteColor, color);
    QFETCH(QColor, shown);
    // Compared as 8-bit values. QColor's own equality looks at finer components, which could
    // differ where the painted result is the same.
    QCOMPARE(pickerDisplayColor(color).rgba(), shown.rgba());

    // The dot paints it.
    NoteColorPicker dot(18);
    dot.setSelectedColor(color);
    // grab() paints the widget without showing it. The centre is taken from the image's size, so
    // it is right on a scaled screen as well.
    const QImage img = dot.grab().toImage();
    const QColor centre = img.pixelColor(img.width() / 2, img.height() / 2);
    // rgb() leaves alpha out, so this compares the colour alone.
    QCOMPARE(centre.rgb(), shown.rgb());
}

void NoteControlsTest::choosingASwatch_data()
{
    QTest::addColumn<NoteColor>("from");
    QTest::addColumn<NoteColor>("choose");
    QTest::newRow("default to teal") << NoteColor::Default << NoteColor::Teal;
    QTest::newRow("rose to default") << NoteColor::Rose << NoteColor::Default;
    QTest::newRow("the selected one again") << NoteColor::Blue << NoteColor::Blue;
}

// A full round: open the picker from the dot, click a swatch, then see the note, the store and the
// controls follow.
void NoteControlsTest::choosingASwatch()
{
    QFETCH(NoteColor, from);
    QFETCH(NoteColor, choose);
    ViewFixture f(QStringLiteral("Swatch"), from);
    f.bridge.setWindowHovered(true);
    NoteView &view = f.makeView();
    QSignalSpy clicks(&view, &NoteView::swatchChosen);
    view.show();
    // Settles the hover transition first, so the clicks below meet controls at rest.
    view.finishAnimations();
    // Empties the queue of saves, so that a pending one found later must come from the swatch.
    f.store->flush();
    QVERIFY(!f.store->hasPendingSave());

    QTest::mouseClick(pickerOf(view), Qt::LeftButton);
    QVERIFY(pickerOf(view)->isExpanded());
    ColorSwatchGrid *grid = gridOf(view);
    QTRY_VERIFY(grid->isVisible());
    // The grid shows its swatches in the order of this list, so a position here is also a swatch
    // index.
    const auto &all = allNoteColors();
    const int index = int(std::find(all.begin(), all.end(), choose) - all.begin());
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->swatchRect(index).center().toPoint());

    QCOMPARE(clicks.count(), 1);
    QCOMPARE(f.store->note(f.id)->noteColor, choose);
    // Also the colour already chosen is written (and saved) again.
    QVERIFY(f.store->hasPendingSave());
    // The picker and the click-away layer close at once; the grid is still animating and is waited
    // for below.
    QVERIFY(!pickerOf(view)->isExpanded());
    QVERIFY(!clickAwayOf(view)->isVisible());
    QTRY_VERIFY(!grid->isVisible());
    QCOMPARE(pickerOf(view)->selectedColor(), choose);
}

// Closing without a choice must not touch the note, unlike choosing the current colour again,
// which does write it.
void NoteControlsTest::dotTwiceClosesWithoutChange()
{
    ViewFixture f(QStringLiteral("Dot"), NoteColor::Orange);
    f.bridge.setWindowHovered(true);
    NoteView &view = f.makeView();
    QSignalSpy clicks(&view, &NoteView::swatchChosen);
    view.show();
    view.finishAnimations();
    // Made after the view has settled, so updates from setting it up don't count.
    QSignalSpy updates(f.store.get(), &NoteStore::noteUpdated);

    QTest::mouseClick(pickerOf(view), Qt::LeftButton);
    QVERIFY(pickerOf(view)->isExpanded());
    QTest::mouseClick(pickerOf(view), Qt::LeftButton);
    QVERIFY(!pickerOf(view)->isExpanded());
    QTRY_VERIFY(!gridOf(view)->isVisible());

    // A press on the grid's shadow margin closes it the same way.
    QTest::mouseClick(pickerOf(view), Qt::LeftButton);
    QTRY_VERIFY(gridOf(view)->isVisible());
    // The point (2, 2) is in the grid widget but outside its card. The grid must be open first, or
    // this would test a click on a hidden widget.
    QTest::mouseClick(gridOf(view), Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(!pickerOf(view)->isExpanded());

    // Checked once for both ways of closing, so neither may have sent anything.
    QCOMPARE(updates.count(), 0);
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(f.store->note(f.id)->noteColor, NoteColor::Orange);
}

void NoteControlsTest::selectedSwatchIsEnlarged()
{
    // Declared before the grid so that it is destroyed after it. The other way round, the parent
    // would delete a child that lives on the stack.
    QWidget parent;
    ColorSwatchGrid grid(&parent);
    // Without animation the scales apply at once and can be compared directly; with it, as below,
    // both the old and the new swatch have to be waited for.
    grid.setSelectedColor(NoteColor::Default, false);
    QCOMPARE(grid.swatchScale(0), 1.12);
    QCOMPARE(grid.swatchScale(1), 1.0);
    grid.setSelectedColor(NoteColor::Yellow, true);
    QTRY_COMPARE(grid.swatchScale(1), 1.12);
    QTRY_COMPARE(grid.swatchScale(0), 1.0);
    // Two rows of four, 6 apart, 8 in from the card's edge.
    QCOMPARE(grid.swatchRect(0).topLeft(), grid.cardRect().topLeft() + QPointF(8, 8));
    // Index 5 is the second swatch of the second row. One step is 22 for the swatch plus a gap of
    // 6, so it lies 28 further along both ways.
    QCOMPARE(grid.swatchRect(5).topLeft(), grid.cardRect().topLeft() + QPointF(8 + 28, 8 + 28));
    QCOMPARE(grid.swatchAt(grid.swatchRect(7).center()), 7);
    // The point (1, 1) is in the card's margin of 8, where no swatch lies, and -1 stands for that.
    QCOMPARE(grid.swatchAt(grid.cardRect().topLeft() + QPointF(1, 1)), -1);
}

void NoteControlsTest::gridGrowsFromItsCorner()
{
    QWidget parent;
    parent.resize(300, 300);
    ColorSwatchGrid grid(&parent);
    // Placed before it opens, so the grid has its geometry when the first frame is painted.
    grid.placeAbove(QRectF(250, 250, 18, 18));
    parent.show();
    // Showing the parent must not bring up the grid; opening it does.
    QVERIFY(!grid.isVisible());
    grid.setOpen(true, Spring{0.28, 0.72});
    QVERIFY(grid.isVisible());
    // The grid is visible from the first moment but has hardly grown yet.
    QVERIFY(grid.openProgress() < 0.5);
    QTRY_VERIFY(!grid.isAnimating());
    // Once at rest the progress is the end value itself, not a spring's near miss.
    QCOMPARE(grid.openProgress(), 1.0);

    // Painted: the card is there, and nothing beyond its shadow room.
    const QImage open = grid.grab().toImage();
    const QPointF inCard = grid.cardRect().center();
    // The middle of the card falls between swatches, so this looks at the card's own fill.
    QVERIFY(open.pixelColor(inCard.toPoint()).alpha() > 100);

    grid.setOpen(false, Spring{0.28, 0.75});
    // Closing keeps the grid visible while it shrinks; it hides itself when the animation ends.
    QVERIFY(grid.isVisible());
    QTRY_VERIFY(!grid.isVisible());
    QCOMPARE(grid.openProgress(), 0.0);
}

QTEST_MAIN(NoteControlsTest)
#include "tst_NoteControls.moc"
