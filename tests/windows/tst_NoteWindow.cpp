// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowsTestUtil.h"

#include "allnotes/AllNotesWindowController.h"
#include "editor/EditorBridge.h"
#include "views/NoteView.h"
#include "windows/FormatPanel.h"
#include "windows/HoverPoll.h"
#include "windows/NoteWindow.h"
#include "windows/WindowStacking.h"

#include <QSignalSpy>
#include <QVariantAnimation>
#include <QWindow>

using Kind = WindowButton::Kind;

namespace {

// Counts the times a widget is shown.
class ShowCounter : public QObject
{
public:
    // Counts from the moment the filter is installed, so a widget shown before that adds nothing
    // for it.
    int shows = 0;
    // Runs before the watched widget handles the event. A widget that stays visible and is only
    // moved gets no Show event, which is how a test tells moving a window from hiding it and
    // showing it again.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        // False lets the event go on to the widget; true would swallow it.
        return false;
    }
};

// Builds the state the editor reports for a selection. The rectangle is in the editor's
// coordinates, whose origin lies 56 points below the window's top edge (see
// formatPanelPlacedOnStateAndShownOnce), so y = 40 is 96 points down the window. The y axis points
// down here, unlike that of geo::Rect.
FormatState selection(QRectF rect, bool visible = true)
{
    FormatState s;
    s.visible = visible;
    s.selectionRect = rect;
    return s;
}

} // namespace

// Qt Test runs the private slots as tests in the order declared. A slot ending in _data fills the
// table for the test of the same name, which then runs once per row. The class has Q_OBJECT in a
// .cpp file, so the generated .moc has to be included at the end.
class NoteWindowTest : public QObject
{
    Q_OBJECT
private slots:
    // Called by Qt Test before each test and each data row, so no row sees the windows or notes of
    // the one before.
    void init();
    void cleanup();

    void newWindowIsPinnedCentredMinimumSize();
    void togglePinKeepsWindowInPlace();
    void resizeToFit_data();
    void resizeToFit();
    void editorHeightFromViewResizes();
    void manualReductionByUserResize();
    void manualReductionByDraggingTheEdge();
    void userResizeHeldAtMinimum();
    void backgroundDragMovesWindow();

    void hoverPollTracksWindowAndPanel();
    void hoverPollRunsOnItsOwn();
    void hoverGoesToTheTopmostNote();
    void pinTwiceUnderARestingPointerTogglesOneNote();
    void noteCoveredByAnotherProgramIsNotHovered_data();
    void noteCoveredByAnotherProgramIsNotHovered();
    void unpinnedNoteInUseIsKeptAbove();
    void zoomFitsTheText();
    void hoverPollIdles_data();
    void hoverPollIdles();

    void buttonsLayout();
    void reveal_data();
    void reveal();
    void revealReplacesRunningAnimation();
    void closeButtonDimsWhileInactive();
    void closeAndZoomAct();
    void activationObservers();

    void formatPanelMadeWhenFirstNeeded();
    void formatPanelPlacedOnStateAndShownOnce();
    void formatPanelHiddenWhenNotVisible();
    void formatPanelFollowsWindow();
    void formatPanelNeverTakesFocus();

    void cornerMask_data();
    void cornerMask();
    void opaqueWhereNothingShowsThrough_data();
    void opaqueWhereNothingShowsThrough();

    void newNoteGoesBesideThisOne();
    void toolbarRequests();
    void closeCleansUp();

private:
    // Owns the note store, the window manager and the shared services (hover poll, stacking) that
    // the tests reach into. It has to be destroyed while the application object still exists,
    // which cleanup() sees to.
    std::unique_ptr<WindowsFixture> f;
    // What the windows are told when they ask whether the application is active. The queries
    // capture this object and read the member at each call, so a test sets it first and then
    // triggers the code that asks.
    bool appActive = true;
};

void NoteWindowTest::init()
{
    // A new fixture each time gives an empty manager and a shared poll that no earlier window is
    // registered with.
    f = std::make_unique<WindowsFixture>();
    appActive = true;
}

void NoteWindowTest::cleanup()
{
    // Destroys the fixture between tests instead of when the next init() replaces it, so none of
    // its windows are left after the last test.
    f.reset();
}

void NoteWindowTest::newWindowIsPinnedCentredMinimumSize()
{
    NoteWindowController *c = f->openNew();
    QVERIFY(c);
    NoteWindow *w = c->window();
    QVERIFY(w->isVisible());
    QCOMPARE(w->size(), QSize(320, 180));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Both rectangles go through QRect::center(), which rounds the same way for both, so an odd
    // screen size does not upset the comparison.
    QCOMPARE(w->geometry().center(), available.center());
    QVERIFY(c->isPinned());
    QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The pin is held in the controller and mirrored in the bridge for the editor; the two have to
    // agree from the start, before any toggle.
    QVERIFY(c->bridge()->isPinned());
    // A frameless, see-through tool window: no taskbar entry, no title bar.
    QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(w->windowType(), Qt::Tool);
    QVERIFY(w->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(w->minimumSize(), QSize(320, 180));
}

void NoteWindowTest::togglePinKeepsWindowInPlace()
{
    NoteWindowController *c = f->openNew();
    NoteWindow *w = c->window();
    const QRect before = w->geometry();
    // The native window is remembered so that the test can tell a flag changed in place from a
    // window made anew. QWidget::setWindowFlags() would hide the widget, and the note would
    // flicker.
    QWindow *handle = w->windowHandle();
    QSignalSpy pinned(c->bridge(), &EditorBridge::pinnedChanged);

    c->togglePin();
    QVERIFY(!c->isPinned());
    QVERIFY(!c->bridge()->isPinned());
    // The flag is read from the native window, since that is where a change in place has to show
    // up.
    QVERIFY(!handle->flags().testFlag(Qt::WindowStaysOnTopHint));
    // Changed in place: same native window, still shown, same place.
    QCOMPARE(w->windowHandle(), handle);
    QVERIFY(w->isVisible());
    QCOMPARE(w->geometry(), before);

    c->togglePin();
    QVERIFY(c->isPinned());
    QVERIFY(c->bridge()->isPinned());
    QVERIFY(handle->flags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(w->geometry(), before);
    // One signal per toggle. A third would mean the bridge also reports writes that change
    // nothing.
    QCOMPARE(pinned.count(), 2);
}

// The window is 108 points taller than its editor: 100 gives 208, 292 gives 400. The result is
// held between the minimum of 180 and the height of the screen, so 0 gives 108 and then 180.
void NoteWindowTest::resizeToFit_data()
{
    QTest::addColumn<double>("startEditorHeight");
    QTest::addColumn<double>("editorHeight");
    QTest::addColumn<int>("expectedHeight");
    QTest::addColumn<bool>("topHeld");

    // Taken from the screen the test runs on, so the capped row holds as long as that screen is no
    // taller than 2000 + 108 points.
    const int screenHeight = QGuiApplication::primaryScreen()->availableGeometry().height();
    QTest::newRow("empty: minimum") << 100.0 << 0.0 << 180 << true;
    QTest::newRow("100 of content") << 0.0 << 100.0 << 208 << true;
    // Grown from the middle to the whole height: moved up so it stays on screen.
    QTest::newRow("capped by the screen") << 0.0 << 2000.0 << screenHeight << false;
    // From 208: a target of 209 is within 1 point and kept, 209.5 is not.
    QTest::newRow("1 point: kept") << 100.0 << 101.0 << 208 << true;
    // 101.5 + 108 = 209.5, which is 1.5 away from 208 and so is applied, rounded up to 210.
    QTest::newRow("1.5 points: resized") << 100.0 << 101.5 << 210 << true;
    QTest::newRow("shrinks back") << 300.0 << 100.0 << 208 << true;
}

void NoteWindowTest::resizeToFit()
{
    QFETCH(double, startEditorHeight);
    QFETCH(double, editorHeight);
    QFETCH(int, expectedHeight);
    QFETCH(bool, topHeld);

    NoteWindowController *c = f->openNew();
    NoteWindow *w = c->window();
    // The first fit gives the row its starting height. The top edge is read only after it, so the
    // comparison below covers the second fit alone.
    c->resizeToFit(startEditorHeight);
    const int top = w->geometry().top();
    const int left = w->geometry().left();

    c->resizeToFit(editorHeight);
    QCOMPARE(w->height(), expectedHeight);
    // Growth goes downwards from a fixed top edge. When the window takes the whole screen height
    // there is just one place where it fits, with its top at the top of the available area.
    QCOMPARE(w->geometry().top(), topHeld ? top : QGuiApplication::primaryScreen()->availableGeometry().top());
    QCOMPARE(w->geometry().left(), left);
    QCOMPARE(w->width(), 320);
    // The reported height is kept as it came, even when the window was capped, held at the minimum
    // or left alone. The zoom button relies on this: it fits the window later without a new
    // report.
    QCOMPARE(c->currentEditorHeight(), editorHeight);
    // A programmatic fit is never taken for the user's resize.
    QVERIFY(!c->isHeightManuallyReduced());
}

void NoteWindowTest::editorHeightFromViewResizes()
{
    NoteWindowController *c = f->openNew();
    // The path used in the running program: the view reports its content height and the controller
    // fits the window to it, 100 + 108 = 208.
    emit c->noteView()->editorHeightChanged(100);
    QCOMPARE(c->window()->height(), 208);
}

void NoteWindowTest::manualReductionByUserResize()
{
    NoteWindowController *c = f->openNew();
    NoteWindow *w = c->window();
    // 292 + 108 = 400, a height well above the minimum, so there is room to make the window
    // shorter by hand.
    c->resizeToFit(292);
    QCOMPARE(w->height(), 400);
    const int top = w->geometry().top();

    w->resize(320, 250); // as the window manager would, for the user
    // The controller did not ask for this size itself, and 250 is less than the 400 the text
    // needs, so it counts as the user's choice.
    QVERIFY(c->isHeightManuallyReduced());

    // While the reduction stands, reports are noted but do not resize the window, otherwise typing
    // would undo the user's height at once.
    c->resizeToFit(400);
    QCOMPARE(w->height(), 250);
    c->resizeToFit(145); // needs 253
    // The reduction ends when the content fits with 2 points to spare for rounding. 145 + 108 =
    // 253 is 3 more than 250, so it stands; the 252 needed below is 2 more, so it ends.
    QCOMPARE(w->height(), 250);
    QVERIFY(c->isHeightManuallyReduced());

    c->resizeToFit(144); // needs 252: cleared and fitted in the same call
    QVERIFY(!c->isHeightManuallyReduced());
    QCOMPARE(w->height(), 252);
    // The top edge is where it was before the user's resize: both the reduction and the fit that
    // ended it moved the bottom edge.
    QCOMPARE(w->geometry().top(), top);

    // Taller than the content by hand: kept until the next report.
    w->resize(320, 400);
    // 400 is more than the 252 the text needs, so nothing is cut off and the flag stays clear.
    // With no reduction to respect, the next report fits the window again.
    QVERIFY(!c->isHeightManuallyReduced());
    QCOMPARE(w->height(), 400);
    c->resizeToFit(144);
    QCOMPARE(w->height(), 252);
}

void NoteWindowTest::manualReductionByDraggingTheEdge()
{
    NoteWindowController *c = f->openNew();
    NoteWindow *w = c->window();
    c->resizeToFit(292);
    QCOMPARE(w->height(), 400);
    const QRect before = w->geometry();

    // The bottom edge band; the platform has no interactive resize here, so
    // the window follows the pointer itself.
    const QPoint onEdge(w->width() / 2, w->height() - 2);
    // Two pixels above the bottom edge and halfway across: inside the resize band but far from the
    // corners, so a single edge is reported and the width cannot change.
    QCOMPARE(w->edgesAt(onEdge), Qt::Edges(Qt::BottomEdge));
    // The press goes to whichever child lies at that point, as a real one would, and its position
    // has to be mapped into that child's coordinates.
    QWidget *grip = w->childAt(onEdge);
    QVERIFY(grip);
    const QPoint gripPos = grip->mapFrom(w, onEdge);
    QTest::mousePress(grip, Qt::LeftButton, {}, gripPos);
    // Dragging the bottom edge up by 150 takes the height from 400 to 250.
    QTest::mouseMove(grip, gripPos + QPoint(0, -150));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, gripPos + QPoint(0, -150));

    QCOMPARE(w->height(), 250);
    QCOMPARE(w->geometry().top(), before.top());
    // A drag the window carries out itself has to be recognised as the user's, just like a resize
    // that comes from outside.
    QVERIFY(c->isHeightManuallyReduced());
}

void NoteWindowTest::userResizeHeldAtMinimum()
{
    NoteWindowController *c = f->openNew();
    NoteWindow *w = c->window();
    const int top = w->geometry().top();
    // Smaller than the minimum in both directions, so both have to be raised, to 320 and 180.
    w->resize(200, 100);
    QCOMPARE(w->size(), QSize(320, 180));

    // A frame proposed smaller comes back at the minimum, its top edge unchanged.
    const geo::Rect frame = w->frame();
    // In geo::Rect y is the bottom edge and maxY() the top. The proposed frame keeps the top at
    // maxY() and is 50 high; raising it to 180 has to extend it downwards, or the note would jump
    // up by 130 points.
    w->setFrame(geo::Rect{frame.x, frame.maxY() - 50, 100, 50});
    QCOMPARE(w->size(), QSize(320, 180));
    QCOMPARE(w->geometry().top(), top);

    // Dragging the top-left corner inward stops at the minimum with the
    // bottom-right corner in place.
    const QRect before = w->geometry();
    QWidget *grip = w->childAt(QPoint(1, 1));
    QVERIFY(grip);
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseMove(grip, QPoint(60, 40));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(60, 40));
    // The window is already at its minimum, so an inward drag has nothing to take away. Moving the
    // origin without shrinking the size would push the whole window along with the pointer.
    QCOMPARE(w->geometry(), before);
}

void NoteWindowTest::backgroundDragMovesWindow()
{
    NoteWindowController *c = f->openNew();
    NoteWindow *w = c->window();
    const QPoint start = w->pos();
    // The header band beside the (hidden) toolbar is the card's background.
    const QPoint bg(w->width() / 2, 30);
    QWidget *target = w->childAt(bg);
    QVERIFY(target);
    const QPoint at = target->mapFrom(w, bg);
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::mouseMove(w, bg + QPoint(40, 25));
    QTest::mouseRelease(w, Qt::LeftButton, {}, bg + QPoint(40, 25));
    // The window moves by exactly the distance of the pointer, not by the pointer's position, so
    // the point that was grabbed stays under it.
    QCOMPARE(w->pos(), start + QPoint(40, 25));
}

void NoteWindowTest::hoverPollTracksWindowAndPanel()
{
    NoteWindowController *c = f->openNew();
    NoteWindow *w = c->window();
    // Makes the close button's opacity below independent of whether the test program really has
    // the focus.
    w->setApplicationActiveQuery([this] { return appActive; });
    // A point off the screen for a start. The source captures the variable by reference, so
    // assigning to it moves the pointer for the next poll.
    QPoint pointer(-1000, -1000);
    c->setCursorPositionSource([&pointer] { return pointer; });
    EditorBridge *b = c->bridge();
    QSignalSpy hoverWrites(b, &EditorBridge::windowHoveredChanged);

    c->pollHover();
    QVERIFY(!b->isWindowHovered());
    QCOMPARE(hoverWrites.count(), 0); // unchanged: nothing written

    pointer = w->geometry().center();
    c->pollHover();
    QVERIFY(b->isWindowHovered());
    // Being hovered also makes this the active note, the one that keyboard shortcuts act on.
    QCOMPARE(f->manager.activeNoteID(), std::optional(c->noteID()));
    // Hovering reveals the buttons. The model values are the ones the animation is heading for, so
    // they can be checked at once without waiting 220 ms.
    QCOMPARE(w->button(Kind::Close)->modelOpacity(), 1.0);
    QCOMPARE(w->button(Kind::Zoom)->modelOpacity(), 0.5);
    c->pollHover();
    // A second poll with the same result writes nothing, so the page is not told twenty times a
    // second that the pointer is still there.
    QCOMPARE(hoverWrites.count(), 1);

    // A format bar hanging below the window's bottom edge.
    c->resizeToFit(0);
    // Called directly, so it takes effect at once, while a state set on the bridge arrives through
    // the event loop. The selection starts 46 points down the window, too near the top for the 40
    // point bar and its gap of 8, and ends at 176 of 180, so a bar under it lies outside the
    // window.
    c->updateFormatPanel(selection(QRectF(40, -10, 40, 130)));
    FormatPanel *panel = c->formatPanel();
    QVERIFY(panel->isVisible());
    QVERIFY(!w->geometry().intersects(panel->geometry()));
    pointer = panel->geometry().center();
    c->pollHover();
    // The note's hover area is its window together with its visible bar. Without that, reaching
    // for a bar outside the window would count as leaving the note.
    QVERIFY(b->isWindowHovered());
    QCOMPARE(hoverWrites.count(), 1);

    // Once the bar is hidden, where it was is no longer part of the note.
    c->updateFormatPanel(selection(QRectF(40, -10, 40, 130), false));
    c->pollHover();
    QVERIFY(!b->isWindowHovered());
    QCOMPARE(w->button(Kind::Close)->modelOpacity(), 0.0);
    QCOMPARE(w->button(Kind::Close)->modelBlur(), 4.0);
    // Leaving never clears the active note.
    QCOMPARE(f->manager.activeNoteID(), std::optional(c->noteID()));
}

// Of two overlapping notes only the one in front is under the pointer, and
// that follows the stacking with the pointer at rest: a raise, a close.
void NoteWindowTest::hoverGoesToTheTopmostNote()
{
    NoteWindowController *below = f->openNew();
    NoteWindowController *above = f->openNew(below->window()->frame());
    QCOMPARE(above->window()->geometry(), below->window()->geometry());
    // Listed from back to front: the last handle is the window in front. The source returns a copy
    // of this list at each call, so swapping two entries restacks the windows for the next poll.
    QList<quintptr> order{quintptr(below->window()->winId()), quintptr(above->window()->winId())};
    f->shared.stacking.setSystemOrderSource([&order] { return std::optional(order); });
    const QPoint pointer = below->window()->geometry().center();
    // Both notes get the same resting pointer; which of them is hovered then depends on the
    // stacking alone.
    for (NoteWindowController *c : {below, above})
        c->setCursorPositionSource([pointer] { return pointer; });
    const auto poll = [&] {
        below->pollHover();
        above->pollHover();
    };

    poll();
    QVERIFY(above->bridge()->isWindowHovered());
    QVERIFY(!below->bridge()->isWindowHovered());
    QCOMPARE(f->manager.activeNoteID(), std::optional(above->noteID()));

    std::swap(order[0], order[1]); // the one below is raised
    poll();
    QVERIFY(below->bridge()->isWindowHovered());
    QVERIFY(!above->bridge()->isWindowHovered());
    // The pointer did not go anywhere: the shortcuts' note stays.
    QCOMPARE(f->manager.activeNoteID(), std::optional(above->noteID()));
    // Moved over the note now in front, it is that note's.
    for (NoteWindowController *c : {below, above})
        c->setCursorPositionSource([pointer] { return pointer + QPoint(3, 2); });
    // Three pixels across and two down is still inside both windows; it is the movement that
    // matters, not the new place.
    poll();
    QCOMPARE(f->manager.activeNoteID(), std::optional(below->noteID()));

    const QUuid gone = below->noteID();
    below->window()->close();
    // The manager lets go of a closed note's controller on the event loop, so the test waits for
    // that before polling the note that is left.
    QTRY_VERIFY(!f->manager.controller(gone));
    above->pollHover();
    QVERIFY(above->bridge()->isWindowHovered());
    // Here the pointer rested, yet the active note changes: the one that was active is closed and
    // can no longer receive shortcuts.
    QCOMPARE(f->manager.activeNoteID(), std::optional(above->noteID()));
    // The source refers to a local list, while the stacking lives in the fixture until cleanup(),
    // so it is taken out before the list goes.
    f->shared.stacking.setSystemOrderSource(nullptr);
}

// Ctrl+P unpins the note in front, which sinks below the other note under
// the pointer; pressed again with the pointer where it was, it pins the same
// note back instead of unpinning the other one.
void NoteWindowTest::pinTwiceUnderARestingPointerTogglesOneNote()
{
    NoteWindowController *back = f->openNew();
    NoteWindowController *front = f->openNew(back->window()->frame());
    // Back to front, as in hoverGoesToTheTopmostNote. Both notes start out pinned, so they share a
    // layer and the newer one is in front.
    QList<quintptr> order{quintptr(back->window()->winId()), quintptr(front->window()->winId())};
    f->shared.stacking.setSystemOrderSource([&order] { return std::optional(order); });
    const QPoint pointer = back->window()->geometry().center();
    for (NoteWindowController *c : {back, front})
        c->setCursorPositionSource([pointer] { return pointer; });
    const auto poll = [&] {
        back->pollHover();
        front->pollHover();
    };
    const auto pressCtrlP = [&] {
        // Chosen as the shortcut chooses it: the active note, not the one that happens to be
        // hovered at that moment.
        const std::optional<QUuid> id = f->manager.activeNoteID();
        QVERIFY(id);
        f->manager.controller(*id)->togglePin();
        // An unpinned window drops below the pinned one.
        const quintptr sunk = quintptr(f->manager.controller(*id)->window()->winId());
        // Restacks the list by hand, since the order comes from the list and not from the windows.
        // Swapping only when the unpinned window is in front keeps a later press from lifting it
        // again.
        if (!f->manager.controller(*id)->isPinned() && order.last() == sunk)
            std::swap(order[0], order[1]);
    };

    poll();
    QCOMPARE(f->manager.activeNoteID(), std::optional(front->noteID()));
    // Unpins the front note and turns the order into front, back. The poll that follows finds the
    // other note hovered, but the pointer has not moved, so the active note is still the first
    // one.
    pressCtrlP();
    poll();
    QVERIFY(back->bridge()->isWindowHovered());
    pressCtrlP();
    // Had the second press followed the hover, the back note would now be unpinned and the front
    // one still so.
    QVERIFY(front->isPinned());
    QVERIFY(back->isPinned());
    f->shared.stacking.setSystemOrderSource(nullptr);
}

// What the window system shows in front at the pointer decides: another
// program's window over a note, or the bare desktop, is no note.
void NoteWindowTest::noteCoveredByAnotherProgramIsNotHovered_data()
{
    QTest::addColumn<QString>("inFront"); // "note", "other program", "desktop" or "unknown"
    QTest::addColumn<bool>("hovered");
    QTest::newRow("the note itself") << "note" << true;
    QTest::newRow("another program's window") << "other program" << false;
    QTest::newRow("the desktop") << "desktop" << false;
    // With no answer from the window system the plain test of pointer against window decides, so
    // hovering still works where the front window cannot be queried.
    QTest::newRow("the system cannot tell") << "unknown" << true;
}

void NoteWindowTest::noteCoveredByAnotherProgramIsNotHovered()
{
    QFETCH(QString, inFront);
    QFETCH(bool, hovered);
    NoteWindowController *other = f->openNew();
    const QPoint away = other->window()->geometry().center();
    // 400 to the right of a note 320 wide leaves a gap of 80, so the two windows do not overlap
    // and a pointer in the middle of one is clearly outside the other.
    NoteWindowController *c =
        f->openNew(geo::Rect{other->window()->frame().x + 400, other->window()->frame().y, 320, 180});
    QVERIFY(!c->window()->geometry().contains(away));
    QPoint pointer = away;
    for (NoteWindowController *n : {other, c})
        n->setCursorPositionSource([&pointer] { return pointer; });
    other->pollHover();
    c->pollHover();
    // Makes the other note active first. The last check then shows whether a covered note leaves
    // that alone or takes over.
    QCOMPARE(f->manager.activeNoteID(), std::optional(other->noteID()));

    constexpr quintptr kOtherProgram = 0xabc0;
    WindowStacking::FrontWindows front;
    // The two functions have to speak of windows in the same terms: of() gives a note's identity,
    // at() the one in front at a point. Here the widget's address serves as both, and the two
    // match only for the note itself.
    front.of = [](QWidget *w) { return std::optional(quintptr(w)); };
    front.at = [&](QPoint) -> std::optional<quintptr> {
        if (inFront == QLatin1String("note"))
            return quintptr(c->window());
        if (inFront == QLatin1String("other program"))
            return kOtherProgram;
        // Zero is an answer, nothing but the desktop, and differs from nullopt, which is no answer
        // at all. Confusing the two would swap the last two rows of the table.
        if (inFront == QLatin1String("desktop"))
            return quintptr(0);
        return std::nullopt;
    };
    f->shared.stacking.setFrontWindowsSource(front);
    pointer = c->window()->geometry().center();
    c->pollHover();
    other->pollHover();
    // Taken out before the checks, because a failing QCOMPARE returns at once and would leave the
    // fixture holding a function that refers to locals.
    f->shared.stacking.setFrontWindowsSource({});
    QCOMPARE(c->bridge()->isWindowHovered(), hovered);
    QVERIFY(!other->bridge()->isWindowHovered());
    // Only a note the pointer is over becomes the shortcuts' note.
    QCOMPARE(f->manager.activeNoteID(), std::optional(hovered ? c->noteID() : other->noteID()));
}

// An unpinned note comes above the pinned ones while it has the keyboard
// (opened from the panel, clicked) and goes back to its layer after; its pin
// is the user's all along.
void NoteWindowTest::unpinnedNoteInUseIsKeptAbove()
{
    NoteWindowController *c = f->openNew();
    QSignalSpy pinned(c, &NoteWindowController::pinnedChanged);
    // A new note is pinned, so one toggle gives the unpinned note this test is about.
    c->togglePin();
    QCOMPARE(pinned.count(), 1);
    QWidget *w = c->window();
    QWindow *handle = w->windowHandle();
    // Activation events are sent straight to the window, so the test does not depend on the window
    // system handing out the focus.
    const auto send = [w](QEvent::Type type) {
        QEvent event(type);
        QCoreApplication::sendEvent(w, &event);
    };
    send(QEvent::WindowDeactivate);
    QVERIFY(!c->isKeptAbove());
    QVERIFY(!handle->flags().testFlag(Qt::WindowStaysOnTopHint));

    // Nothing pinned covers it: in use, it keeps its own layer.
    send(QEvent::WindowActivate);
    QVERIFY(!c->isKeptAbove());
    send(QEvent::WindowDeactivate);

    // A pinned note over it: merely in use (clicked, say), it stays below;
    // chosen by the user, it comes above that one while in use.
    NoteWindowController *over = f->openNew();
    QVERIFY(over->isPinned());
    over->window()->setFrame(c->window()->frame());
    send(QEvent::WindowActivate);
    QVERIFY(!c->isKeptAbove());
    send(QEvent::WindowDeactivate);
    // Only records the wish; the flag is set when the window is activated. Whoever opens the note
    // can therefore call this first and activate it afterwards.
    c->liftWhileInUse();
    QVERIFY(!c->isKeptAbove()); // not in use yet
    send(QEvent::WindowActivate);
    QVERIFY(c->isKeptAbove());
    QVERIFY(handle->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!c->isPinned());
    // Being lifted is kept apart from the pin: the pin button goes on showing the note as unpinned
    // while the native flag is set.
    QVERIFY(!c->bridge()->isPinned());
    QCOMPARE(w->windowHandle(), handle); // changed in place

    send(QEvent::WindowDeactivate);
    QVERIFY(!c->isKeptAbove());
    QVERIFY(!handle->flags().testFlag(Qt::WindowStaysOnTopHint));

    // Pinned, it stays above whether in use or not.
    c->togglePin();
    send(QEvent::WindowActivate);
    send(QEvent::WindowDeactivate);
    QVERIFY(c->isKeptAbove());
    // One signal for each togglePin(). Lifting and lowering in between added none, so nobody
    // listening mistakes them for the user's pin.
    QCOMPARE(pinned.count(), 2);
}

void NoteWindowTest::zoomFitsTheText()
{
    NoteWindowController *c = f->openNew();
    NoteWindow *w = c->window();
    c->resizeToFit(292);
    QCOMPARE(w->height(), 400);
    // Made shorter by hand: the text no longer fits, and more text keeps it so.
    w->resize(w->width(), 250);
    QVERIFY(c->isHeightManuallyReduced());
    // The report of 340 is remembered although the window stays at 250. That is what the zoom
    // click uses.
    c->resizeToFit(340);
    QCOMPARE(w->height(), 250);

    WindowButton *zoom = w->button(Kind::Zoom);
    QTest::mouseClick(zoom, Qt::LeftButton, {}, zoom->rect().center());
    // 340 + 108 = 448. Zoom also ends the manual reduction; with the flag still set, later reports
    // would be ignored.
    QCOMPARE(w->height(), 448);
    QVERIFY(!c->isHeightManuallyReduced());
    // Made taller by hand, it comes back down to its text.
    w->resize(w->width(), 600);
    QTest::mouseClick(zoom, Qt::LeftButton, {}, zoom->rect().center());
    // Zoom fits in both directions: here the window is taller than its text and shrinks from 600.
    QCOMPARE(w->height(), 448);
}

void NoteWindowTest::hoverPollRunsOnItsOwn()
{
    NoteWindowController *c = f->openNew();
    QVERIFY(c->isHoverPollRunning());
    QPoint pointer = c->window()->geometry().center();
    c->setCursorPositionSource([&pointer] { return pointer; });
    // No call to pollHover() here: the shared timer has to notice the pointer by itself, and
    // QTRY_VERIFY runs the event loop meanwhile.
    QTRY_VERIFY(c->bridge()->isWindowHovered());
    pointer = QPoint(-1000, -1000);
    QTRY_VERIFY(!c->bridge()->isWindowHovered());
}

// Away from every window, or resting still, the shared poll slows down; the
// pointer moving or a window changing brings it back to twenty ticks a
// second at once.
void NoteWindowTest::hoverPollIdles_data()
{
    QTest::addColumn<bool>("onTheNote");
    QTest::addColumn<int>("wakeEvent");
    QTest::addColumn<QString>("target"); // "widget", "native window" or "child"
    QTest::addColumn<bool>("wakes");
    QTest::newRow("away, enter") << false << int(QEvent::Enter) << "widget" << true;
    QTest::newRow("resting, leave") << true << int(QEvent::Leave) << "widget" << true;
    QTest::newRow("resting, move of the window") << true << int(QEvent::Move) << "native window" << true;
    QTest::newRow("resting, resize of the window") << true << int(QEvent::Resize) << "native window" << true;
    QTest::newRow("resting, hide of the window") << true << int(QEvent::Hide) << "native window" << true;
    // Layout resizes children while the note's own edges stay put, so this says nothing about what
    // is under the pointer and must not speed the poll up.
    QTest::newRow("resting, resize of a child") << true << int(QEvent::Resize) << "child" << false;
    QTest::newRow("resting, a key") << true << int(QEvent::KeyPress) << "widget" << false;
}

void NoteWindowTest::hoverPollIdles()
{
    QFETCH(bool, onTheNote);
    QFETCH(int, wakeEvent);
    QFETCH(QString, target);
    QFETCH(bool, wakes);
    NoteWindowController *c = f->openNew();
    const QRect frame = c->window()->geometry();
    // Moves the real cursor, since no position source is set here. The far point lies 400 beyond
    // the note's corner in both directions.
    QCursor::setPos(onTheNote ? frame.center() : frame.bottomRight() + QPoint(400, 400));
    QTRY_VERIFY(f->shared.hoverPoll.isIdle());
    // Idle means slower, not stopped. A stopped poll would miss a pointer that comes back without
    // an event.
    QVERIFY(f->shared.hoverPoll.isRunning());

    QObject *receiver = target == QLatin1String("widget") ? static_cast<QObject *>(c->window())
                        : target == QLatin1String("native window")
                            ? static_cast<QObject *>(c->window()->windowHandle())
                            : static_cast<QObject *>(c->window()->findChild<QWidget *>());
    QVERIFY(receiver);
    if (wakeEvent == QEvent::Enter) {
        // Qt casts an event to the class its type promises before handling it, so Enter, KeyPress,
        // Move and Resize are built as their own classes. Leave and Hide carry no data, and a
        // plain QEvent does for them.
        const QPointF inside(10, 10);
        QEnterEvent enter(inside, inside, c->window()->mapToGlobal(inside));
        QCoreApplication::sendEvent(receiver, &enter);
    } else if (wakeEvent == QEvent::KeyPress) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(receiver, &key);
    } else if (wakeEvent == QEvent::Move) {
        QMoveEvent move(frame.topLeft() + QPoint(5, 5), frame.topLeft());
        QCoreApplication::sendEvent(receiver, &move);
    } else if (wakeEvent == QEvent::Resize) {
        QResizeEvent resize(frame.size() + QSize(5, 5), frame.size());
        QCoreApplication::sendEvent(receiver, &resize);
    } else {
        QEvent event(static_cast<QEvent::Type>(wakeEvent));
        QCoreApplication::sendEvent(receiver, &event);
    }
    // Checked straight after sendEvent(), with no event loop in between, so the poll has to change
    // its rate while the event is being delivered.
    QCOMPARE(!f->shared.hoverPoll.isIdle(), wakes);
}

void NoteWindowTest::buttonsLayout()
{
    NoteWindow w;
    w.resize(500, 300);
    w.show();
    int expectedLeft = 16;
    for (Kind k : {Kind::Close, Kind::Minimize, Kind::Zoom}) {
        WindowButton *b = w.button(k);
        // A button's widget is larger than the disc it draws by kPad on each side, so the margin
        // is taken off before measuring.
        const QRect disc =
            b->geometry().adjusted(WindowButton::kPad, WindowButton::kPad, -WindowButton::kPad, -WindowButton::kPad);
        QCOMPARE(disc, QRect(expectedLeft, 16, 14, 14));
        // 14 for the disc and 8 for the gap put the left edges at 16, 38 and 60.
        expectedLeft += 14 + 8;
        // A freshly shown window's buttons are invisible.
        QCOMPARE(b->presentedOpacity(), 0.0);
        // The buttons are transparent, not hidden: one at opacity 0 still gets the mouse at its
        // place.
        QCOMPARE(w.childAt(disc.center()), b);
    }
}

void NoteWindowTest::reveal_data()
{
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("duration");
    QTest::addColumn<double>("closeEnd");
    QTest::addColumn<double>("otherEnd");
    QTest::addColumn<double>("blurStart");
    QTest::addColumn<double>("blurEnd");

    // The close button ends at 1.0 only while the application is active; the other two end at 0.5
    // either way. Blur goes from 8 to 0 when showing but from 0 to 4 when hiding, so the hide is
    // not the reveal played backwards.
    QTest::newRow("show, app active") << true << true << 220 << 1.0 << 0.5 << 8.0 << 0.0;
    QTest::newRow("show, app inactive") << true << false << 220 << 0.5 << 0.5 << 8.0 << 0.0;
    QTest::newRow("hide") << false << true << 150 << 0.0 << 0.0 << 0.0 << 4.0;
}

void NoteWindowTest::reveal()
{
    QFETCH(bool, visible);
    QFETCH(bool, active);
    QFETCH(int, duration);
    QFETCH(double, closeEnd);
    QFETCH(double, otherEnd);
    QFETCH(double, blurStart);
    QFETCH(double, blurEnd);

    NoteWindow w;
    w.setApplicationActiveQuery([active] { return active; });
    w.show();
    // The hide row needs buttons that are shown. Its reveal is replaced at once by the hide, so
    // the animation has to be fetched after the second call.
    if (!visible)
        w.setWindowButtonsVisible(true);

    w.setWindowButtonsVisible(visible);
    QVariantAnimation *anim = w.revealAnimation();
    QVERIFY(anim);
    QCOMPARE(anim->duration(), duration);
    // Paused, so the clock no longer moves it and setCurrentTime() alone decides which moment is
    // looked at.
    anim->pause();

    const double closeStart = visible ? 0.0 : (active ? 1.0 : 0.5);
    anim->setCurrentTime(0);
    QCOMPARE(w.button(Kind::Close)->presentedOpacity(), closeStart);
    for (Kind k : {Kind::Close, Kind::Minimize, Kind::Zoom})
        QCOMPARE(w.button(k)->presentedBlur(), blurStart);

    // Eased out: past the halfway mark at half time.
    anim->setCurrentTime(duration / 2);
    const double closeMid = w.button(Kind::Close)->presentedOpacity();
    // The value a linear animation would have at half time: 0.5 when going from 0 to 1, 0.25 when
    // going from 0 to 0.5. Easing out has to be nearer the end than that, but not there yet.
    const double linearMid = (closeStart + closeEnd) / 2;
    if (closeEnd > closeStart)
        QVERIFY2(closeMid > linearMid && closeMid < closeEnd, qPrintable(QString::number(closeMid)));
    else
        QVERIFY2(closeMid < linearMid && closeMid > closeEnd, qPrintable(QString::number(closeMid)));

    anim->setCurrentTime(duration);
    QCOMPARE(w.button(Kind::Close)->presentedOpacity(), closeEnd);
    QCOMPARE(w.button(Kind::Minimize)->presentedOpacity(), otherEnd);
    QCOMPARE(w.button(Kind::Zoom)->presentedOpacity(), otherEnd);
    for (Kind k : {Kind::Close, Kind::Minimize, Kind::Zoom}) {
        QCOMPARE(w.button(k)->presentedBlur(), blurEnd);
        QCOMPARE(w.button(k)->modelBlur(), blurEnd);
    }
    QCOMPARE(w.button(Kind::Close)->modelOpacity(), closeEnd);
}

void NoteWindowTest::revealReplacesRunningAnimation()
{
    NoteWindow w;
    w.setApplicationActiveQuery([] { return true; });
    w.show();
    w.setWindowButtonsVisible(true);
    QPointer<QVariantAnimation> first = w.revealAnimation();
    w.setWindowButtonsVisible(false);
    // The old animation may already be deleted or merely stopped; either will do. Were it still
    // running, both would write the same opacities in turn.
    QVERIFY(first.isNull() || first->state() == QAbstractAnimation::Stopped);
    QVERIFY(w.revealAnimation() != first.data());

    int running = 0;
    for (QVariantAnimation *a : w.findChildren<QVariantAnimation *>()) {
        if (a->state() == QAbstractAnimation::Running)
            ++running;
    }
    QCOMPARE(running, 1);
    // The hide runs from the shown state, whatever the reveal had reached.
    w.revealAnimation()->pause();
    w.revealAnimation()->setCurrentTime(0);
    // The reveal had barely started, yet the hide starts at 1.0, since it reads the model value
    // and not the one on screen.
    QCOMPARE(w.button(Kind::Close)->presentedOpacity(), 1.0);
    // The replaced animation is deleted from the event loop. Without that, each hover would leave
    // one more child on the window.
    QTRY_VERIFY(first.isNull());
}

void NoteWindowTest::closeButtonDimsWhileInactive()
{
    NoteWindow w;
    w.setApplicationActiveQuery([this] { return appActive; });
    w.show();
    w.setWindowButtonsVisible(true);
    w.revealAnimation()->pause();
    // 220 is the whole length of the reveal, so the close button is now at its end value.
    w.revealAnimation()->setCurrentTime(220);
    QCOMPARE(w.button(Kind::Close)->presentedOpacity(), 1.0);

    appActive = false;
    w.updateCloseButtonForActiveState();
    QVariantAnimation *dim = w.activeStateAnimation();
    QVERIFY(dim);
    QCOMPARE(dim->duration(), 200);
    dim->pause();
    dim->setCurrentTime(0);
    QCOMPARE(w.button(Kind::Close)->presentedOpacity(), 1.0);
    dim->setCurrentTime(200);
    QCOMPARE(w.button(Kind::Close)->presentedOpacity(), 0.5);
    QCOMPARE(w.button(Kind::Close)->modelOpacity(), 0.5);
    QCOMPARE(w.button(Kind::Minimize)->presentedOpacity(), 0.5); // untouched

    // No change of activity: nothing new starts.
    w.updateCloseButtonForActiveState();
    // The window compares the target with the one it already has. Starting over at each call would
    // restart the fade whenever anything asked for an update.
    QCOMPARE(w.activeStateAnimation(), dim);

    appActive = true;
    w.updateCloseButtonForActiveState();
    QVERIFY(w.activeStateAnimation() != dim);
    w.activeStateAnimation()->pause();
    w.activeStateAnimation()->setCurrentTime(200);
    QCOMPARE(w.button(Kind::Close)->presentedOpacity(), 1.0);
}

void NoteWindowTest::closeAndZoomAct()
{
    NoteWindow w;
    w.show();
    QSignalSpy closing(&w, &NoteWindow::willClose);
    QSignalSpy zoom(&w, &NoteWindow::zoomRequested);
    // This window has no controller, so what happens below is done by the window alone.
    const QPoint start = w.pos();
    WindowButton *minimize = w.button(Kind::Minimize);
    QSignalSpy minimizeClicked(minimize, &WindowButton::clicked);
    QTest::mouseClick(minimize, Qt::LeftButton, {}, minimize->rect().center());
    // Minimize is shown but does nothing: it does not even report the click.
    QCOMPARE(minimizeClicked.count(), 0);
    QCOMPARE(zoom.count(), 0);
    // Zoom asks; the window's controller fits it (zoomFitsTheText).
    WindowButton *zoomButton = w.button(Kind::Zoom);
    QTest::mouseClick(zoomButton, Qt::LeftButton, {}, zoomButton->rect().center());
    QCOMPARE(zoom.count(), 1);
    QVERIFY(w.isVisible());
    QCOMPARE(w.windowState(), Qt::WindowNoState);
    // Size and place are unchanged although zoom was clicked, because nobody here listens to the
    // request.
    QCOMPARE(w.size(), QSize(320, 180));
    QCOMPARE(w.pos(), start);
    QCOMPARE(closing.count(), 0);

    WindowButton *close = w.button(Kind::Close);
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    QCOMPARE(closing.count(), 1);
    QVERIFY(!w.isVisible());
}

void NoteWindowTest::activationObservers()
{
    NoteWindowController *c = f->openNew();
    NoteWindow *w = c->window();
    w->setApplicationActiveQuery([this] { return appActive; });
    FakeEditorPage *page = f->pages.last();
    QVERIFY(page);
    // One observer for activation and one for deactivation. closeCleansUp checks that the count
    // returns to 0.
    QCOMPARE(c->activationObserverCount(), 2);

    // Not hovered: the editor is blurred, the buttons are left alone.
    page->calls.clear();
    appActive = false;
    // Emitted by hand; it does not change what the application itself reports. The window
    // therefore gets its answer from appActive, which has to be set first.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    QCOMPARE(page->calls, QList<pagescripts::Call>{pagescripts::Blur{}});
    QVERIFY(!w->activeStateAnimation());

    appActive = true;
    page->calls.clear();
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    QCOMPARE(page->calls, QList<pagescripts::Call>{pagescripts::Focus{}});
    QVERIFY(!w->activeStateAnimation());

    // Hovered: the close button follows the activity.
    QPoint pointer = w->geometry().center();
    c->setCursorPositionSource([&pointer] { return pointer; });
    c->pollHover();
    QVERIFY(c->bridge()->isWindowHovered());
    appActive = false;
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    QVERIFY(w->activeStateAnimation());
    // The opacity drops from 1.0 to 0.5 by way of the hover the poll recorded. The note above had
    // no hover, and no animation was started for it.
    QCOMPARE(w->button(Kind::Close)->modelOpacity(), 0.5);
    appActive = true;
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    QCOMPARE(w->button(Kind::Close)->modelOpacity(), 1.0);
}

// Most notes never show their format bar: its window is made for the first
// selection, once, and goes with the note.
void NoteWindowTest::formatPanelMadeWhenFirstNeeded()
{
    NoteWindowController *c = f->openNew();
    NoteWindow *w = c->window();
    // Looks through the window's children instead of asking formatPanel(), which makes the panel
    // when there is none and would spoil the test.
    QVERIFY(w->findChildren<FormatPanel *>().isEmpty());
    c->bridge()->setState(selection(QRectF(100, 40, 60, 18), false));
    // Gives the deferred update its turn. Without it the next check would pass simply because
    // nothing had been handled yet.
    QCoreApplication::processEvents();
    QVERIFY(w->findChildren<FormatPanel *>().isEmpty());

    c->bridge()->setState(selection(QRectF(100, 40, 60, 18)));
    QTRY_COMPARE(w->findChildren<FormatPanel *>().size(), 1);
    QPointer<FormatPanel> panel = w->findChildren<FormatPanel *>().first();
    QVERIFY(panel->isVisible());
    QCOMPARE(c->formatPanel(), panel.data());
    c->bridge()->setState(selection(QRectF(100, 40, 60, 18), false));
    c->bridge()->setState(selection(QRectF(10, 60, 30, 18)));
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(w->findChildren<FormatPanel *>().size(), 1);

    w->close();
    // Gone as soon as close() returns, without a turn of the event loop, so the bar cannot outlast
    // its note on the screen.
    QVERIFY(!panel);
}

void NoteWindowTest::formatPanelPlacedOnStateAndShownOnce()
{
    NoteWindowController *c = f->openNew();
    NoteWindow *w = c->window();
    FormatPanel *panel = c->formatPanel();
    QVERIFY(panel);
    // The size is fixed before the first placement, as the position above a selection depends on
    // it.
    QCOMPARE(panel->size(), QSize(160, 40));
    ShowCounter counter;
    panel->installEventFilter(&counter);

    const QRectF first(100, 40, 60, 18);
    c->bridge()->setState(selection(first));
    // Delivered on the event loop, not inside the report.
    QVERIFY(!panel->isVisible());
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(panel->geometry(), qtRect(placement::formatPanelFrame(w->frame(), first)));
    // Above the selection: its bottom 8 points over the selection's top.
    QCOMPARE(panel->geometry().bottom() + 1, w->geometry().top() + 56 + 40 - 8);

    const QRectF second(10, 120, 20, 18);
    c->bridge()->setState(selection(second));
    QTRY_COMPARE(panel->geometry(), qtRect(placement::formatPanelFrame(w->frame(), second)));
    // The selection runs from 10 to 30 in the editor. A bar 160 wide centred on it would start
    // left of the window, so it is held at the edge.
    QCOMPARE(panel->geometry().left(), w->geometry().left()); // flush left
    // The second selection moved the visible bar. Hiding and showing it for every change would
    // make it flicker while the user drags a selection.
    QCOMPARE(counter.shows, 1);

    // The bar's own widget sits in the middle of the panel.
    QCOMPARE(panel->bar()->geometry().center(), panel->rect().center());
}

void NoteWindowTest::formatPanelHiddenWhenNotVisible()
{
    NoteWindowController *c = f->openNew();
    FormatPanel *panel = c->formatPanel();
    c->bridge()->setState(selection(QRectF(100, 40, 60, 18)));
    QTRY_VERIFY(panel->isVisible());
    const QRect placed = panel->geometry();

    // Whatever the rectangle says.
    c->bridge()->setState(selection(QRectF(0, 0, 300, 300), false));
    QTRY_VERIFY(!panel->isVisible());
    // A hidden state leaves the place alone, so the bar does not jump to the new rectangle on its
    // way out.
    QCOMPARE(panel->geometry(), placed);
}

void NoteWindowTest::formatPanelFollowsWindow()
{
    NoteWindowController *c = f->openNew();
    NoteWindow *w = c->window();
    FormatPanel *panel = c->formatPanel();
    c->bridge()->setState(selection(QRectF(100, 40, 60, 18)));
    QTRY_VERIFY(panel->isVisible());
    const QPoint offset = panel->pos() - w->pos();

    w->move(w->pos() + QPoint(50, -30));
    // Checked with no wait: the bar has to move along inside w->move(), or it would trail behind a
    // window being dragged.
    QCOMPARE(panel->pos() - w->pos(), offset);
}

void NoteWindowTest::formatPanelNeverTakesFocus()
{
    NoteWindowController *c = f->openNew();
    FormatPanel *panel = c->formatPanel();
    c->bridge()->setState(selection(QRectF(100, 40, 60, 18)));
    QTRY_VERIFY(panel->isVisible());
    // The flag keeps a click on the bar from taking the keyboard, the attribute keeps showing it
    // from doing so. Losing the focus would deactivate the note, and the selection the bar acts on
    // belongs to the editor.
    QVERIFY(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(panel->windowType(), Qt::Tool);
    QVERIFY(panel->windowHandle());
    // The transient parent is what keeps the bar in front of its note in the window system.
    QCOMPARE(panel->windowHandle()->transientParent(), c->window()->windowHandle());
}

void NoteWindowTest::cornerMask_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("radius");
    QTest::newRow("note") << QSize(320, 180) << 24.0;
    QTest::newRow("tall note") << QSize(320, 611) << 24.0;
    QTest::newRow("radius of half the height") << QSize(320, 48) << 24.0;
    // The radius is cut to half the shorter side: 24 becomes 10 for a window of 30 by 20.
    QTest::newRow("radius larger than the window") << QSize(30, 20) << 24.0;
    QTest::newRow("fractional radius") << QSize(100, 100) << 7.5;
    QTest::newRow("no radius") << QSize(50, 40) << 0.0;
}

// The mask holds exactly the pixels whose centre lies inside the rounded
// card (radius no more than half the shorter side).
void NoteWindowTest::cornerMask()
{
    QFETCH(QSize, size);
    QFETCH(double, radius);
    const QRegion mask = NoteWindow::cornerMask(size, radius);
    // The same limit the mask has to apply; it also keeps the lower bound of std::clamp() below
    // from passing the upper one.
    const double r = std::min({radius, size.width() / 2.0, size.height() / 2.0});
    const auto inside = [&](int x, int y) {
        const double px = x + 0.5;
        const double py = y + 0.5;
        // Finds the nearest point of the inner rectangle, r in from each edge, and compares the
        // distance to it with r. For r = 24, pixel (7, 7) has its centre at 7.5: 16.5² + 16.5² =
        // 544.5, within 576, so it is inside. Pixel (6, 7) gives 578.5 and is outside. Along the
        // straight edges one of the differences is zero.
        const double cx = std::clamp(px, r, size.width() - r);
        const double cy = std::clamp(py, r, size.height() - r);
        return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
    };
    int wrong = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // The count goes up for each mismatch, but only the first three are printed, so a mask
            // that is wrong throughout does not flood the log.
            if (mask.contains(QPoint(x, y)) != inside(x, y) && ++wrong <= 3)
                qWarning("pixel %d,%d: in mask %d, inside %d", x, y, mask.contains(QPoint(x, y)), inside(x, y));
        }
    }
    QCOMPARE(wrong, 0);
    // The corners are cut, but the straight edges still reach all four sides of the window.
    QCOMPARE(mask.boundingRect(), QRect(QPoint(0, 0), size));
    // Of the radii in the table only 0 is below 0.5, and there the corner pixel belongs to the
    // mask. From 7.5 up it is cut off.
    QCOMPARE(mask.contains(QPoint(0, 0)), r < 0.5);
}

void NoteWindowTest::opaqueWhereNothingShowsThrough_data()
{
    QTest::addColumn<bool>("translucent");
    QTest::newRow("a compositor shows translucency") << true;
    QTest::newRow("nothing shows through") << false;
}

// Without anything showing through, a note window is opaque with its corners
// masked off, also after it changes size; with it, translucent and unmasked.
void NoteWindowTest::opaqueWhereNothingShowsThrough()
{
    QFETCH(bool, translucent);
    // A setting shared by all note windows and read when one is constructed. It is set back right
    // after, so that windows in later tests are not affected.
    NoteWindow::setTranslucentByDefault(translucent);
    NoteWindow w;
    NoteWindow::setTranslucentByDefault(std::nullopt);
    QCOMPARE(w.isTranslucent(), translucent);
    QCOMPARE(w.testAttribute(Qt::WA_TranslucentBackground), translucent);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Evaluated at each use, so it follows the window's size. An empty region means that no mask
    // is set.
    const auto expected = [&] { return translucent ? QRegion() : NoteWindow::cornerMask(w.size()); };
    QCOMPARE(w.mask(), expected());
    w.resize(w.width(), w.height() + 77);
    QCOMPARE(w.mask(), expected());
    if (!translucent) {
        QVERIFY(!w.mask().contains(QPoint(0, 0)));
        // The middle of the last row at the new height of 257. A mask left over from 180 would end
        // far above it and cut the lower part of the note off.
        QVERIFY(w.mask().contains(QPoint(w.width() / 2, w.height() - 1)));
    }
}

void NoteWindowTest::newNoteGoesBesideThisOne()
{
    const geo::Rect visible = screens::mainVisibleFrame().value();
    // Room on the right: 12 to the right, tops aligned (the new note beside
    // a tall one's header, not its bottom).
    NoteWindowController *c = f->openNew(geo::Rect{visible.x + 20, visible.y + 100, 320, 260});
    // The store puts a new note first, so first() below is the one just made.
    const int before = f->store.notes().size();
    emit c->noteView()->newNoteRequested();
    QCOMPARE(f->store.notes().size(), before + 1);
    const Note created = f->store.notes().first();
    // y is the bottom edge, so equal tops take a sum: the old note's top is 100 + 260 = 360 above
    // the visible area's bottom, and a new one 180 high starts at 180. Its x is 20 + 320 + 12 =
    // 352.
    QCOMPARE(f->manager.frameFor(created.id),
             std::optional(geo::Rect{visible.x + 20 + 320 + 12, visible.y + 100 + 260 - 180, 320, 180}));

    // Against the right edge: 12 to the left.
    NoteWindowController *right = f->openNew(geo::Rect{visible.maxX() - 320, visible.y + 50, 320, 200});
    emit right->noteView()->newNoteRequested();
    const Note second = f->store.notes().first();
    // The right side has no room left, so the note goes to the other side: its own width of 320
    // and the gap of 12 are taken off the old note's left edge. The bottom is at 50 + 200 - 180 =
    // 70.
    QCOMPARE(f->manager.frameFor(second.id),
             std::optional(geo::Rect{visible.maxX() - 320 - 12 - 320, visible.y + 50 + 200 - 180, 320, 180}));
}

void NoteWindowTest::toolbarRequests()
{
    NoteWindowController *c = f->openNew();
    emit c->noteView()->pinRequested();
    // A new note is pinned, so the first request from the toolbar unpins it.
    QVERIFY(!c->isPinned());
    emit c->noteView()->allNotesRequested();
    QVERIFY(f->manager.allNotesController());
    // The panel remembers which note it was opened from.
    QCOMPARE(f->manager.allNotesController()->sourceNoteID(), c->noteID());
    QVERIFY(f->manager.allNotesController()->isVisible());
}

void NoteWindowTest::closeCleansUp()
{
    NoteWindowController *c = f->openNew();
    const QUuid id = c->noteID();
    // QPointers turn null when their object is destroyed, which lets the test ask about objects
    // that the close deletes.
    QPointer<NoteWindowController> controller(c);
    QPointer<FormatPanel> panel(c->formatPanel());
    QPointer<NoteWindow> window(c->window());
    QPointer<FakeEditorPage> page(f->pages.last());
    c->bridge()->setState(selection(QRectF(100, 40, 60, 18)));
    QTRY_VERIFY(panel && panel->isVisible());

    // Every window listens to one shared poll, which stops with the last.
    NoteWindowController *other = f->openNew();
    QVERIFY(f->shared.hoverPoll.isRunning());
    other->window()->close();
    // One of two windows is closed, and the poll has to go on for the other.
    QVERIFY(f->shared.hoverPoll.isRunning());

    window->close(); // the close button or the window manager
    // the controller goes on the next event-loop turn: ask it before that
    QVERIFY(controller);
    // The controller still exists here but must already have let go of the poll and the
    // application's signals. Otherwise a tick before its deletion would reach a window that is
    // closed.
    QVERIFY(!c->isHoverPollRunning());
    QCOMPARE(c->activationObserverCount(), 0);
    QTRY_VERIFY(!f->shared.hoverPoll.isRunning());
    QVERIFY(panel.isNull());
    QVERIFY(!f->manager.controller(id));
    QVERIFY(!f->manager.openNoteIDs().contains(id));
    // The manager forgets the note's frame too, so a note placed later is not arranged around a
    // window that is gone.
    QVERIFY(!f->manager.frameFor(id));

    QTRY_VERIFY(controller.isNull());
    QVERIFY(window.isNull());
    QVERIFY(page.isNull());
    QVERIFY(f->store.note(id)); // closing never deletes the note
    // Nothing is left listening.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
}

// Supplies main() with a QApplication, which has to exist before the fixture makes its first
// widget.
QTEST_MAIN(NoteWindowTest)
#include "tst_NoteWindow.moc"
