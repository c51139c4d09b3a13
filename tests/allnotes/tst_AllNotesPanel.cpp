// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeRegistry.h"
#include "StoreFixture.h"
#include "allnotes/AllNotesModel.h"
#include "allnotes/AllNotesView.h"
#include "allnotes/AllNotesWindowController.h"
#include "allnotes/NoteListView.h"
#include "allnotes/NoteRowDelegate.h"

#include "allnotes/PanelLayout.h"
#include "models/ReferenceTime.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Stands in for a note window: counts the presses that reach it.
class PressTarget : public QWidget
{
public:
    // Having no parent makes this a top-level window of its own, and being frameless makes its
    // geometry the same as its client area, so a point inside the widget maps straight to a point
    // on screen.
    PressTarget()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
    {
    }
    // In order of arrival, so a test can check that exactly one press came through and with which
    // button.
    QList<Qt::MouseButton> presses;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The press is recorded while it is being handled, which lets a test look at the panel
        // right after delivery and before the event loop runs again.
        presses.append(event->button());
        event->accept();
    }
};

// A controller as the window manager sets it up: a store, a registry that
// closes the panel when a note is chosen, the panel placed at a known spot.
struct Fixture
{
    // Each string becomes one note, in list order. The first note serves as the source, the note
    // the panel is opened from, so a test that deletes row 0 deletes the source.
    explicit Fixture(const QStringList &contents)
        : store(makeStore(contents))
        , registry(store.get())
    {
        // The controller gets plain pointers to the store, the registry and the index, so all
        // three have to exist before it and outlive it.
        controller = std::make_unique<AllNotesWindowController>(store.get(), &registry, &searchIndex);
        // With an empty store there is no first note to name, so a fresh id is used that matches
        // nothing in the store.
        source = store->notes().isEmpty() ? QUuid::createUuid() : store->notes().first().id;
        controller->setSourceNoteID(source);
        // With the initial size of 280 by 240 this puts the panel at x 300 to 579 and y 200 to
        // 439. Other windows in these tests start at x 700 to stay clear of it.
        controller->window()->move(300, 200);
        // Choosing a note therefore hides the panel within the same call. The lambda captures
        // this, so a Fixture has to stay where it was built, and it uses the controller unchecked,
        // so a choice must not be made once the controller is gone.
        registry.onSelect = [this] { controller->close(); };
    }

    // Asked of the controller on each call, not cached, because showing the panel again after a
    // close puts a new view in place. A pointer kept from before a reopening must not be used
    // after it.
    AllNotesView *view() const { return controller->content(); }
    QLineEdit *search() const { return view()->searchField(); }
    NoteListView *list() const { return view()->listView(); }
    QRect panel() const { return controller->window()->geometry(); }

    // Declaration order matters: members are destroyed in reverse, so the controller goes first,
    // while the registry, index and store it points to are still alive.
    std::unique_ptr<NoteStore> store;
    FakeRegistry registry;
    allnotes::SearchIndex searchIndex;
    std::unique_ptr<AllNotesWindowController> controller;
    QUuid source;
};

// Expected values throughout the tests rest on these texts: "beta" matches two of them, "gam" one,
// "e" three and "zzz" none. Matching ignores case, as "gam" finds "Gamma ray". Changing a text or
// the order means checking the data tables again.
QStringList fiveNotes()
{
    return {"Alpha plan", "beta test", "Gamma ray", "beta blocker", "delta"};
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot whose name ends in _data is not a
// test itself: it fills the table for the slot of the same name, which then runs once per row.
class TestAllNotesPanel : public QObject
{
    Q_OBJECT
private slots:
    void panelWindow();
    void showingSizesToAllNotes_data();
    void showingSizesToAllNotes();
    void searchRequestToggles();
    void searchRequestFocusesTheField();
    void reopeningShowsAnEmptySearch();
    void heightFollowsTypingTopHeld();
    void heightFollowsStoreChanges();
    void clickElsewhere_data();
    void clickElsewhere();
    void clickInsideKeepsItOpen();
    void losingActivationClosesWithoutAGlobalMonitor();
    void closingEndsMonitoringOnce_data();
    void closingEndsMonitoringOnce();
    void closedHandlerMayDeleteTheController();
    void keyboard_data();
    void keyboard();
    void rowClickSelects();
    void trashDeletes_data();
    void trashDeletes();
    void doubleClickOnTrashDeletesOnce();
    void deletedNoteComesBack_data();
    void deletedNoteComesBack();
    void undoButtonShowsForAFewSeconds();
    void ctrlZAfterTypingIsTheSearchField();
    void deleteKey_data();
    void deleteKey();
    void recentlyDeletedListsSearchesAndRestores();
    void tabReachesTheListAndButtons();
    void messageWhenNothingIsListed_data();
    void messageWhenNothingIsListed();
    void deletingForGoodIsAskedFirst_data();
    void deletingForGoodIsAskedFirst();
    void emptyingKeepsNotesDeletedSinceAsking();
    void undoAfterDeletingTheSource_data();
    void undoAfterDeletingTheSource();
    void rowsShowDateAndWindow_data();
    void rowsShowDateAndWindow();

private:
    // Kept out of the slots section so that Qt Test does not try to run the helpers as tests.
    static void showAndWait(Fixture &f);
    static QPoint rowPoint(const Fixture &f, int row, bool onTrash);
};

// Shows the panel without asking for focus in the search field; tests that need real keyboard
// focus call showWithSearchFocused instead. A failing QVERIFY in here returns from this helper and
// not from the calling test, which carries on with the failure recorded.
void TestAllNotesPanel::showAndWait(Fixture &f)
{
    f.controller->showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(f.controller->window()));
}

// Gives a point in the coordinates of the list's viewport, so clicks must be sent to the viewport
// and not to the list. The index comes from the model of current notes, so this does not serve
// while the deleted notes are listed.
QPoint TestAllNotesPanel::rowPoint(const Fixture &f, int row, bool onTrash)
{
    const QRect rect = f.list()->visualRect(f.view()->model()->index(row));
    // The trash area comes from the delegate's own geometry, so the click follows it if the layout
    // changes. The other point lies 60 pixels in from the row's left edge, on the part that
    // selects.
    return onTrash ? NoteRowDelegate::trashRect(rect).center() : QPoint(rect.left() + 60, rect.center().y());
}

// Checks the state after construction alone: the window exists with its flags and full size, yet
// it is hidden and no clicks are being watched.
void TestAllNotesPanel::panelWindow()
{
    Fixture f(fiveNotes());
    QWidget *panel = f.controller->window();
    QVERIFY(panel->isWindow());
    QVERIFY(!f.controller->isVisible());
    QVERIFY(!f.controller->isMonitoringClicks());
    const Qt::WindowFlags flags = panel->windowFlags();
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    // The window types share bits, so testing for the Tool flag would also accept
    // Qt::SplashScreen, which contains the same bits. Masking out the type and comparing it whole
    // does not.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(panel->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(panel->size(), QSize(280, 240));
}

void TestAllNotesPanel::showingSizesToAllNotes_data()
{
    QTest::addColumn<int>("notes");
    QTest::addColumn<int>("height");
    // With "No notes" under the search band.
    QTest::newRow("no notes") << 0 << 52 + allnotes::kListGap + allnotes::kMessageHeight;
    // The search band is 52 high and one row brings the panel to 108; each further row adds 52, so
    // two rows make 160 and three make 212.
    QTest::newRow("two") << 2 << 160;
    // A fourth row would already need 264, which is over the limit of 240, so from four rows on
    // the height stays at 240 and the list scrolls.
    QTest::newRow("ten, scrolling") << 10 << 240;
}

void TestAllNotesPanel::showingSizesToAllNotes()
{
    QFETCH(int, notes);
    QFETCH(int, height);
    QStringList contents;
    for (int i = 0; i < notes; ++i)
        contents.append(QStringLiteral("note %1").arg(i));
    Fixture f(contents);
    // Taken before showing, since showing may change the height. QRect::bottom() is top + height -
    // 1, here 200 + 240 - 1 = 439. With two notes the height becomes 160, so the top has to move
    // down to 280 for the bottom to stay at 439.
    const int bottom = f.panel().bottom();
    showAndWait(f);
    QVERIFY(f.controller->isVisible());
    QVERIFY(f.controller->isMonitoringClicks());
    QCOMPARE(f.panel().size(), QSize(280, height));
    // The origin the manager set, the bottom-left corner, stays put.
    QCOMPARE(f.panel().bottom(), bottom);
    QCOMPARE(f.panel().left(), 300);
    QCOMPARE(f.view()->model()->rowCount(), notes);
    // isVisibleTo asks whether the list would show if the view did, so this tests the list's own
    // hidden state: with no notes it gives way to the message.
    QCOMPARE(f.list()->isVisibleTo(f.view()), notes > 0);
    // Three rows need 212 and fit; from four rows on part of the list lies outside the panel, so
    // the scroll bar must have a range.
    if (notes > 3)
        QVERIFY(f.list()->verticalScrollBar()->maximum() > 0);
    // Nothing else asks for another height once it settled.
    QCoreApplication::processEvents();
    QCOMPARE(f.panel().height(), height);
}

// The same request opens a hidden panel and closes a visible one. The closing goes through the
// normal path, so monitoring ends and closed is emitted once, while opening must not emit it.
void TestAllNotesPanel::searchRequestToggles()
{
    Fixture f(fiveNotes());
    QSignalSpy closed(f.controller.get(), &AllNotesWindowController::closed);
    f.controller->showWithSearchFocused();
    QVERIFY(QTest::qWaitForWindowExposed(f.controller->window()));
    QVERIFY(f.controller->isVisible());
    QCOMPARE(closed.count(), 0);

    f.controller->showWithSearchFocused();
    QVERIFY(!f.controller->isVisible());
    QVERIFY(!f.controller->isMonitoringClicks());
    QCOMPARE(closed.count(), 1);
}

void TestAllNotesPanel::searchRequestFocusesTheField()
{
    Fixture f(fiveNotes());
    f.controller->showWithSearchFocused();
    QVERIFY(QTest::qWaitForWindowExposed(f.controller->window()));
    // Focus and activation can arrive some time after the window is exposed, hence the retrying
    // checks before any key is sent.
    QTRY_VERIFY(f.search()->hasFocus());
    QTRY_VERIFY(f.controller->window()->isActiveWindow());
    // The keys go to whatever widget really has the focus, not to the field directly. Sending them
    // to the field would pass even if the focus were elsewhere.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("gam"));
    QCOMPARE(f.search()->text(), QStringLiteral("gam"));
    QCOMPARE(f.view()->model()->rowCount(), 1);
}

void TestAllNotesPanel::reopeningShowsAnEmptySearch()
{
    Fixture f(fiveNotes());
    showAndWait(f);
    QTest::keyClicks(f.search(), QStringLiteral("beta"));
    QCOMPARE(f.view()->model()->rowCount(), 2);
    // A QPointer turns null if the old view is destroyed. A raw address could be reused for the
    // new view, and the comparison after reopening would then fail for no good reason.
    const QPointer<AllNotesView> first = f.view();
    f.controller->close();

    showAndWait(f);
    QVERIFY(f.view() != first.data());
    QVERIFY(f.search()->text().isEmpty());
    QCOMPARE(f.view()->model()->rowCount(), 5);
    // Besides the text, the height has to be reset: two matches had asked for 160, and five notes
    // need 240 again.
    QTRY_COMPARE(f.panel().height(), 240);
}

// While the panel is up the top edge is the fixed one, so the search field does not move under the
// typist. This differs from the first showing, where the bottom-left corner is held.
void TestAllNotesPanel::heightFollowsTypingTopHeld()
{
    Fixture f(fiveNotes());
    showAndWait(f);
    const QRect shown = f.panel();
    QCOMPARE(shown.height(), 240);

    QTest::keyClicks(f.search(), QStringLiteral("gamma"));
    // The panel follows on the next turn of the event loop, not during typing.
    QCOMPARE(f.panel(), shown);
    // "gamma" leaves a single row, so the height is 108 while position and width are unchanged.
    QTRY_COMPARE(f.panel(), QRect(shown.x(), shown.y(), 280, 108));

    QTest::keyClicks(f.search(), QStringLiteral("a")); // "gammaa": nothing, and "No matches" says so
    QTRY_COMPARE(f.panel(), QRect(shown.x(), shown.y(), 280, 52 + allnotes::kListGap + allnotes::kMessageHeight));
    QVERIFY(!f.list()->isVisibleTo(f.view()));

    f.search()->clear();
    // Clearing the text lists all five notes again and must give back the very rectangle from
    // before typing, which shows that no offset builds up over several resizes.
    QTRY_COMPARE(f.panel(), shown);

    QTest::keyClicks(f.search(), QStringLiteral("beta"));
    QTRY_COMPARE(f.panel(), QRect(shown.x(), shown.y(), 280, 160));
}

// The height must also follow changes made in the store directly, not through the panel: two notes
// make 160, a third makes 212, and deleting two leaves one row at 108.
void TestAllNotesPanel::heightFollowsStoreChanges()
{
    Fixture f({"one", "two"});
    showAndWait(f);
    const QRect shown = f.panel();
    QCOMPARE(shown.height(), 160);
    f.store->createNote();
    QTRY_COMPARE(f.panel(), QRect(shown.x(), shown.y(), 280, 212));
    for (int i = 0; i < 2; ++i) {
        // The id is read afresh on each pass because deleting the first note moves the next one to
        // index 0.
        const QUuid first = f.store->notes().at(0).id;
        f.store->deleteNote(first);
    }
    QTRY_COMPARE(f.panel(), QRect(shown.x(), shown.y(), 280, 108));
    QCOMPARE(f.view()->model()->rowCount(), 1);
}

void TestAllNotesPanel::clickElsewhere_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("closes");
    QTest::newRow("left") << Qt::LeftButton << true;
    QTest::newRow("right") << Qt::RightButton << true;
    QTest::newRow("middle") << Qt::MiddleButton << false;
}

// The target belongs to the same application, so its press can be seen by the panel's side without
// a global monitor. The panel must neither swallow that press nor close in the middle of it; a
// left or right press closes it shortly after, a middle press does not.
void TestAllNotesPanel::clickElsewhere()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, closes);

    Fixture f(fiveNotes());
    PressTarget note;
    note.setGeometry(700, 200, 200, 120);
    note.show();
    QVERIFY(QTest::qWaitForWindowExposed(&note));
    showAndWait(f);
    QSignalSpy closed(f.controller.get(), &AllNotesWindowController::closed);

    // The pointer is read where it is, not taken from the event.
    QCursor::setPos(note.mapToGlobal(QPoint(50, 50)));
    // Makes sure the platform really moved the pointer. If it had stayed put, the result below
    // would depend on where it happened to be.
    QCOMPARE(QCursor::pos(), note.mapToGlobal(QPoint(50, 50)));
    QTest::mousePress(&note, button, Qt::NoModifier, QPoint(50, 50));
    // The press reached its target, and the panel is still up while it is handled.
    QCOMPARE(note.presses, QList<Qt::MouseButton>{button});
    QVERIFY(f.controller->isVisible());
    QCOMPARE(closed.count(), 0);
    QTest::mouseRelease(&note, button, Qt::NoModifier, QPoint(50, 50));

    if (closes) {
        // The close is deferred to the event loop, so the check retries. When the panel is seen
        // hidden, closed must have been emitted once and monitoring must be off.
        QTRY_VERIFY(!f.controller->isVisible());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!f.controller->isMonitoringClicks());
    } else {
        QCoreApplication::processEvents(); // delivers any deferred close
        QVERIFY(f.controller->isVisible());
        QCOMPARE(closed.count(), 0);
    }
}

// Covers the two cases a click monitor could confuse with a click elsewhere: a press in the search
// field and a press on a row. The row is clicked with the right button, which must neither close
// the panel nor choose the note, so the registry stays empty.
void TestAllNotesPanel::clickInsideKeepsItOpen()
{
    Fixture f(fiveNotes());
    showAndWait(f);
    QSignalSpy closed(f.controller.get(), &AllNotesWindowController::closed);
    const QPoint inSearch = f.search()->rect().center();
    QCursor::setPos(f.search()->mapToGlobal(inSearch));
    QTest::mouseClick(f.search(), Qt::LeftButton, Qt::NoModifier, inSearch);
    const QPoint inList = rowPoint(f, 2, false);
    QCursor::setPos(f.list()->viewport()->mapToGlobal(inList));
    QTest::mouseClick(f.list()->viewport(), Qt::RightButton, Qt::NoModifier, inList);
    QCoreApplication::processEvents();
    QVERIFY(f.controller->isVisible());
    QCOMPARE(closed.count(), 0);
    QVERIFY(f.registry.calls.isEmpty());
}

void TestAllNotesPanel::losingActivationClosesWithoutAGlobalMonitor()
{
    Fixture f(fiveNotes());
    f.controller->showWithSearchFocused();
    QVERIFY(QTest::qWaitForWindowExposed(f.controller->window()));
    // The panel has to be active first, as otherwise it would have no activation to lose when the
    // other window takes over.
    QTRY_VERIFY(f.controller->window()->isActiveWindow());
    // The offscreen platform has no global pointer events to offer.
    QVERIFY(!f.controller->hasGlobalClickMonitor());
    QSignalSpy closed(f.controller.get(), &AllNotesWindowController::closed);

    QWidget other;
    other.setGeometry(700, 200, 100, 100);
    other.show();
    other.activateWindow();
    // With no global monitor, losing activation is what tells the panel that the user went
    // elsewhere. It must close by that alone, without a click, and report it once.
    QTRY_VERIFY(!f.controller->isVisible());
    QCOMPARE(closed.count(), 1);
}

void TestAllNotesPanel::closingEndsMonitoringOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("controller close") << "controller";
    QTest::newRow("window close") << "window";
    QTest::newRow("escape") << "escape";
}

// Whichever way the panel is closed, the controller has to end monitoring and emit closed exactly
// once.
void TestAllNotesPanel::closingEndsMonitoringOnce()
{
    QFETCH(QString, how);
    Fixture f(fiveNotes());
    showAndWait(f);
    QSignalSpy closed(f.controller.get(), &AllNotesWindowController::closed);
    if (how == "controller")
        f.controller->close();
    else if (how == "window")
        f.controller->window()->close();
    else
        QTest::keyClick(f.search(), Qt::Key_Escape);
    QVERIFY(!f.controller->isVisible());
    QVERIFY(!f.controller->isMonitoringClicks());
    QCOMPARE(closed.count(), 1);
    // Closing a panel that is already closed must be silent. The event loop is run afterwards so
    // that a late, deferred second signal would also be counted.
    f.controller->close();
    QCoreApplication::processEvents();
    QCOMPARE(closed.count(), 1);
}

// The owner may drop the controller from within its own signal. The click runs the whole chain in
// one go: the registry is told of the selection, onSelect closes the controller, closed is
// emitted, and the handler destroys the sender. Code that runs after the emission must therefore
// not touch the controller's members.
void TestAllNotesPanel::closedHandlerMayDeleteTheController()
{
    Fixture f(fiveNotes());
    showAndWait(f);
    // Fetched while the controller exists, as it cannot be asked after the reset. The QPointer
    // turns null once the window is destroyed.
    QPointer<QWidget> panel = f.controller->window();
    bool closed = false;
    QObject::connect(f.controller.get(), &AllNotesWindowController::closed, [&] {
        closed = true;
        f.controller.reset();
    });
    // Worked out before the click, because the list is reached through the controller and that is
    // gone once the click returns.
    const QPoint row = rowPoint(f, 1, false);
    QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    QVERIFY(closed);
    QVERIFY(!f.controller);
    QCOMPARE(f.registry.kinds(), QStringList{"select"});
    // Destruction of the window may wait for the event loop, since the panel is still inside its
    // own mouse event when the controller goes, so this check retries.
    QTRY_VERIFY(!panel);
}

void TestAllNotesPanel::keyboard_data()
{
    // Named keys, or text to type after a '='.
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("chosen"); // empty: nothing chosen

    QTest::newRow("return opens the first") << QStringList{"Return"} << "Alpha plan";
    QTest::newRow("return opens the first match") << QStringList{"=beta", "Return"} << "beta test";
    QTest::newRow("enter on the keypad") << QStringList{"=beta", "Enter"} << "beta test";
    // With text in the field the first match already counts as the current row, so one Down goes
    // on to the second match. Without text the first Down merely brings up the highlight on row 0,
    // as the two "down" rows further on show.
    QTest::newRow("down moves") << QStringList{"=beta", "Down", "Return"} << "beta blocker";
    QTest::newRow("down stops at the end") << QStringList{"=beta", "Down", "Down", "Down", "Return"} << "beta blocker";
    QTest::newRow("first down shows the first row") << QStringList{"Down", "Return"} << "Alpha plan";
    QTest::newRow("second down moves") << QStringList{"Down", "Down", "Return"} << "beta test";
    // Three Downs land on row 2, "Gamma ray", since the first one stops at row 0; Up then goes
    // back to "beta test".
    QTest::newRow("up comes back") << QStringList{"Down", "Down", "Down", "Up", "Return"} << "beta test";
    QTest::newRow("up stops at the top") << QStringList{"Up", "Return"} << "Alpha plan";
    // "e" lists "beta test", "beta blocker" and "delta", and two Downs reach "delta". Adding "t"
    // leaves the two beta notes, and the current row must go back to the first of them instead of
    // staying where it was.
    QTest::newRow("typing starts at the top again") << QStringList{"=e", "Down", "Down", "=t", "Return"} << "beta test";
    QTest::newRow("return with no match") << QStringList{"=zzz", "Return"} << "";
    QTest::newRow("down with no match") << QStringList{"=zzz", "Down", "Up", "Return"} << "";
}

// Each step goes to the search field, which handles the arrows and Return for the list while
// keeping the focus. A key name used in the table must also be in the hash, as an unknown one
// would yield key value 0.
void TestAllNotesPanel::keyboard()
{
    QFETCH(QStringList, input);
    QFETCH(QString, chosen);
    const QHash<QString, Qt::Key> named{
        {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Up", Qt::Key_Up}, {"Down", Qt::Key_Down}};

    Fixture f(fiveNotes());
    f.controller->showWithSearchFocused();
    QVERIFY(QTest::qWaitForWindowExposed(f.controller->window()));
    QTRY_VERIFY(f.search()->hasFocus());
    for (const QString &step : input) {
        if (step.startsWith('='))
            QTest::keyClicks(f.search(), step.mid(1));
        else
            QTest::keyClick(f.search(), named.value(step));
    }

    // Return with nothing listed must leave the panel open. The early return is needed too: calls
    // is empty here, and first() on an empty list is not allowed.
    if (chosen.isEmpty()) {
        QVERIFY(f.registry.calls.isEmpty());
        QVERIFY(f.controller->isVisible());
        return;
    }
    QCOMPARE(f.registry.kinds(), QStringList{"select"});
    const auto note = f.store->note(f.registry.calls.first().id);
    QVERIFY(note);
    QCOMPARE(note->content, chosen);
    // The source has to travel with the choice, so that the registry knows which note the panel
    // was opened from.
    QCOMPARE(f.registry.calls.first().source, f.source);
}

// A click beside the trash selects and does nothing more: one call for the note at row 2, the
// panel closed by onSelect, and all five notes still in the store.
void TestAllNotesPanel::rowClickSelects()
{
    Fixture f(fiveNotes());
    showAndWait(f);
    const QPoint row = rowPoint(f, 2, false);
    QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    QCOMPARE(f.registry.kinds(), QStringList{"select"});
    QCOMPARE(f.registry.calls.first().id, f.store->notes().at(2).id);
    QCOMPARE(f.registry.calls.first().source, f.source);
    QVERIFY(!f.controller->isVisible());
    QCOMPARE(f.store->notes().size(), 5);
}

void TestAllNotesPanel::trashDeletes_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("listed");
    // The window's frame is asked for before the window is closed, since afterwards there would be
    // none to read. Another note's deletion needs nothing further.
    QTest::newRow("another note") << 2 << QStringList{"frameFor", "close"}
                                  << QStringList{"Alpha plan", "beta test", "beta blocker", "delta"};
    // Deleting the source also creates an empty note, listed first as "New Note", and opens it in
    // the background, so the list is back to five rows.
    QTest::newRow("the source note") << 0 << QStringList{"frameFor", "close", "background"}
                                     << QStringList{"New Note", "beta test", "Gamma ray", "beta blocker", "delta"};
}

void TestAllNotesPanel::trashDeletes()
{
    QFETCH(int, row);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, listed);

    Fixture f(fiveNotes());
    f.registry.frames.insert(f.source, geo::Rect{40, 400, 320, 250});
    showAndWait(f);
    // The id is noted before the click, because after the deletion the same row holds another
    // note.
    const QUuid deleted = f.store->notes().at(row).id;
    QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(f, row, true));

    QCOMPARE(f.registry.kinds(), calls);
    QVERIFY(!f.store->note(deleted));
    QStringList titles;
    for (int i = 0; i < f.view()->model()->rowCount(); ++i)
        titles.append(f.view()->model()->index(i).data().toString());
    QCOMPARE(titles, listed);
    // The replacement takes over the place of the source's window at a height of 180: y goes from
    // 400 to 470, so y + height stays at 650, as 400 + 250 = 470 + 180.
    if (calls.contains("background"))
        QCOMPARE(f.registry.calls.last().frame, std::optional(geo::Rect{40, 470, 320, 180}));
    // The panel stays open; still five or four rows: 240 either way.
    QVERIFY(f.controller->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(f.panel().height(), 240);
}

// After the first press the next note, "Gamma ray", moves up under the pointer. The second half of
// the double click lands on its trash and must not delete it as well.
void TestAllNotesPanel::doubleClickOnTrashDeletesOnce()
{
    Fixture f(fiveNotes());
    showAndWait(f);
    const QUuid deleted = f.store->notes().at(1).id;
    // Through the window, as the platform delivers it: press, release, then a
    // press that comes with a double-click event, and a release.
    QWidget *panel = f.controller->window();
    // The events are sent to the native window, so the point has to be converted from viewport to
    // panel coordinates.
    const QPoint trash = f.list()->viewport()->mapTo(panel, rowPoint(f, 1, true));
    QTest::mouseDClick(panel->windowHandle(), Qt::LeftButton, Qt::NoModifier, trash);
    QCOMPARE(f.registry.kinds(), (QStringList{"frameFor", "close"}));
    QCOMPARE(f.registry.calls.last().id, deleted);
    QCOMPARE(f.store->notes().size(), 4);
}

void TestAllNotesPanel::deletedNoteComesBack_data()
{
    QTest::addColumn<QString>("deleteBy");
    QTest::addColumn<QString>("undoBy");
    QTest::addColumn<bool>("hadWindow");
    QTest::newRow("trash, ctrl+z") << "trash"
                                   << "ctrl+z" << true;
    QTest::newRow("trash, undo button") << "trash"
                                        << "button" << true;
    QTest::newRow("delete key, ctrl+z") << "key"
                                        << "ctrl+z" << false;
    QTest::newRow("delete key, undo button") << "key"
                                             << "button" << false;
}

// Runs both ways of deleting against both ways of undoing. A note that had a window gets it back
// in the background at its old frame; a note without one is put back in the list and no window is
// opened.
void TestAllNotesPanel::deletedNoteComesBack()
{
    QFETCH(QString, deleteBy);
    QFETCH(QString, undoBy);
    QFETCH(bool, hadWindow);

    Fixture f(fiveNotes());
    // The colour is set before the copy is taken, so that the later comparison would notice a note
    // brought back with its text but another colour.
    f.store->update(f.store->notes().at(2).id, NoteColor::Teal);
    const Note gamma = *f.store->note(f.store->notes().at(2).id);
    const geo::Rect frame{500, 300, 320, 200};
    if (hadWindow)
        f.registry.frames.insert(gamma.id, frame);
    f.controller->showWithSearchFocused();
    QVERIFY(QTest::qWaitForWindowExposed(f.controller->window()));
    QTRY_VERIFY(f.search()->hasFocus());
    if (deleteBy == "trash") {
        QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(f, 2, true));
    } else {
        // The first Down shows the first row; Delete acts from the list.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(f.search(), Qt::Key_Down);
        // Delete pressed in the field edits the search text, so the focus has to be on the list
        // first. Three Downs have by then highlighted row 2, the note under test.
        QTest::keyClick(f.search(), Qt::Key_Tab);
        QTRY_VERIFY(f.list()->hasFocus());
        QTest::keyClick(f.list(), Qt::Key_Delete);
    }
    QVERIFY(!f.store->note(gamma.id));
    QVERIFY(f.view()->undoButton()->isVisible());
    // Drops the calls made by the deletion, so that what is checked below comes from the undo
    // alone.
    f.registry.calls.clear();

    if (undoBy == "ctrl+z")
        QTest::keyClick(f.search(), Qt::Key_Z, Qt::ControlModifier);
    else
        QTest::mouseClick(f.view()->undoButton(), Qt::LeftButton);
    QCOMPARE(f.store->notes().size(), 5);
    QCOMPARE(f.store->notes().at(2), gamma); // id, text, colour and timestamps
    QCOMPARE(f.view()->model()->index(2).data().toString(), QString("Gamma ray"));
    QVERIFY(!f.view()->undoButton()->isVisible());
    QVERIFY(f.store->deletedNotes()->entries().isEmpty());
    if (hadWindow) {
        QCOMPARE(f.registry.kinds(), QStringList{"background"});
        QCOMPARE(f.registry.calls.first().id, gamma.id);
        QCOMPARE(f.registry.calls.first().frame, std::optional(frame));
    } else {
        QVERIFY(f.registry.calls.isEmpty());
    }
    // Once only.
    QTest::keyClick(f.search(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.store->notes().size(), 5);
}

// The button goes away by itself after a while, but the undo it offers does not expire with it.
void TestAllNotesPanel::undoButtonShowsForAFewSeconds()
{
    Fixture f(fiveNotes());
    showAndWait(f);
    QVERIFY(!f.view()->undoButton()->isVisible());
    QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(f, 1, true));
    QVERIFY(f.view()->undoButton()->isVisible());
    // The two seconds on top of the button's own time are slack for a slow machine; the wait ends
    // as soon as the button is hidden.
    QTRY_VERIFY_WITH_TIMEOUT(!f.view()->undoButton()->isVisible(), AllNotesView::kUndoShownMs + 2000);
    // Ctrl+Z still brings it back while nothing else happened in the panel.
    QTest::keyClick(f.search(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.store->notes().size(), 5);
}

// Once something is typed after a deletion, Ctrl+Z belongs to the field's own text history and the
// deleted note stays deleted.
void TestAllNotesPanel::ctrlZAfterTypingIsTheSearchField()
{
    Fixture f(fiveNotes());
    f.controller->showWithSearchFocused();
    QVERIFY(QTest::qWaitForWindowExposed(f.controller->window()));
    QTRY_VERIFY(f.search()->hasFocus());
    QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(f, 0, true));
    QTest::keyClicks(f.search(), "be");
    QTest::keyClick(f.search(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.store->notes().size(), 5); // four and the fresh note that replaced the source
    // The count above cannot tell the cases apart by itself: undoing would bring the source back
    // and drop the untouched replacement, which is five again. That the source is still gone
    // settles it.
    QVERIFY(!f.store->note(f.source));
    QVERIFY(f.search()->text() != "be");
}

void TestAllNotesPanel::deleteKey_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("deleted"); // empty: none
    QTest::addColumn<QString>("searchText");
    // Left puts the cursor before the last "m" and Delete removes that letter, which leaves "gam".
    // In the next row the cursor is at the end, so Delete has nothing to remove.
    QTest::newRow("in the field it edits the text") << QStringList{"=gamm", "Left", "Delete"} << ""
                                                    << "gam";
    QTest::newRow("at the end of the text, nothing") << QStringList{"=gam", "Delete"} << ""
                                                     << "gam";
    QTest::newRow("from the list, the first match") << QStringList{"=gam", "Tab", "Delete"} << "Gamma ray"
                                                    << "gam";
    QTest::newRow("from the list, the highlighted row")
        << QStringList{"=beta", "Down", "Tab", "Delete"} << "beta blocker"
        << "beta";
    QTest::newRow("down in the list") << QStringList{"=beta", "Tab", "Down", "Delete"} << "beta blocker"
                                      << "beta";
    // With no match the list is hidden, so Tab cannot stop there. Delete then goes to whichever
    // widget took the focus and must not remove a note.
    QTest::newRow("no match") << QStringList{"=zzz", "Tab", "Delete"} << ""
                              << "zzz";
}

// Delete means two things depending on the focus: it edits text in the field and deletes the
// highlighted note in the list. None of the table's rows deletes the first note, the source, so no
// replacement turns up in the expected contents.
void TestAllNotesPanel::deleteKey()
{
    QFETCH(QStringList, input);
    QFETCH(QString, deleted);
    QFETCH(QString, searchText);
    const QHash<QString, Qt::Key> named{
        {"Left", Qt::Key_Left}, {"Down", Qt::Key_Down}, {"Delete", Qt::Key_Delete}, {"Tab", Qt::Key_Tab}};
    Fixture f(fiveNotes());
    f.controller->showWithSearchFocused();
    QVERIFY(QTest::qWaitForWindowExposed(f.controller->window()));
    QTRY_VERIFY(f.search()->hasFocus());
    for (const QString &step : input) {
        // Looked up before each step, as Tab moves the focus and the following keys have to go to
        // the new widget.
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        if (step.startsWith('='))
            QTest::keyClicks(focused, step.mid(1));
        else
            QTest::keyClick(focused, named.value(step));
    }
    QStringList left = fiveNotes();
    // For rows that expect no deletion the string is empty. No note in the list is empty, so
    // nothing is taken out and all five are expected.
    left.removeAll(deleted);
    QCOMPARE(contentsOf(*f.store), left);
    QCOMPARE(f.view()->undoButton()->isVisible(), !deleted.isEmpty());
    QCOMPARE(f.search()->text(), searchText);
}

void TestAllNotesPanel::tabReachesTheListAndButtons()
{
    Fixture f(fiveNotes());
    // Something has to be among the deleted notes, so that the list opened further down has an
    // entry that can be emptied.
    f.store->deleteNote(f.store->notes().at(3).id);
    f.controller->showWithSearchFocused();
    QVERIFY(QTest::qWaitForWindowExposed(f.controller->window()));
    QTRY_VERIFY(f.search()->hasFocus());
    QTest::keyClick(f.search(), Qt::Key_Tab);
    QVERIFY(f.list()->hasFocus());
    // Typing in the list goes on in the search field.
    QTest::keyClicks(f.list(), "g");
    // The first letter has moved the focus back to the field, so the second goes there by itself.
    // The result "ga" also shows that the focus change did not select the text, as "a" would then
    // have replaced "g".
    QTest::keyClicks(QApplication::focusWidget(), "a");
    QVERIFY(f.search()->hasFocus());
    QCOMPARE(f.search()->text(), QString("ga"));
    QTest::keyClick(f.search(), Qt::Key_Tab);
    QTest::keyClick(f.list(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.view()->recentlyDeletedButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The focus stays on the button after the switch, so the next Tab starts from there and
    // reaches the button for emptying, then the one for closing.
    QVERIFY(f.view()->isShowingDeleted());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.view()->emptyButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.view()->closeButton());
    QVERIFY(!f.view()->closeButton()->toolTip().isEmpty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!f.controller->isVisible());
}

void TestAllNotesPanel::messageWhenNothingIsListed_data()
{
    QTest::addColumn<QStringList>("contents");
    QTest::addColumn<bool>("deletedList");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("message"); // empty: none shown

    QTest::newRow("matches") << fiveNotes() << false << "gam"
                             << "";
    QTest::newRow("no matches") << fiveNotes() << false << "zzz"
                                << "No matches";
    // A search made of formatting marks alone must count as a search that finds nothing, not as an
    // empty one that lists every note.
    QTest::newRow("marks only") << fiveNotes() << false << "**"
                                << "No matches";
    QTest::newRow("no notes at all") << QStringList{} << false << ""
                                     << "No notes";
    QTest::newRow("nothing deleted") << fiveNotes() << true << ""
                                     << "No recently deleted notes";
    // Nothing has been deleted here either, yet the text in the field decides the wording: with a
    // search it is "No matches", without one "No recently deleted notes".
    QTest::newRow("no deleted matches") << fiveNotes() << true << "zzz"
                                        << "No matches";
}

void TestAllNotesPanel::messageWhenNothingIsListed()
{
    QFETCH(QStringList, contents);
    QFETCH(bool, deletedList);
    QFETCH(QString, search);
    QFETCH(QString, message);
    Fixture f(contents);
    showAndWait(f);
    // Switched before typing, so that the text searches the list under test. Typing an empty
    // string sends no keys.
    f.view()->setShowingDeleted(deletedList);
    QTest::keyClicks(f.search(), search);
    QCOMPARE(f.view()->messageLabel()->isVisible(), !message.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(f.view()->messageLabel()->text(), message);
    // The panel is as tall as what it shows.
    const int rows = f.view()->listedModel()->rowCount();
    const int expected = message.isEmpty() ? allnotes::panelHeight(rows)
                                           : allnotes::panelHeight(0) + allnotes::kListGap + allnotes::kMessageHeight;
    QTRY_COMPARE(f.panel().height(), expected);
}

void TestAllNotesPanel::recentlyDeletedListsSearchesAndRestores()
{
    Fixture f(fiveNotes());
    // The notes are copied before anything is deleted, as both indexes shift afterwards and the
    // copies are needed for comparison.
    const Note beta = f.store->notes().at(1);
    const Note delta = f.store->notes().at(4);
    f.store->deleteNote(beta.id);
    f.store->deleteNote(delta.id);
    // "beta test" was at index 1, but with a new note in front its old place is now index 2.
    // Restoring by the bare index would put it before "Alpha plan".
    f.store->createNote(); // the list moved on meanwhile
    f.controller->showWithSearchFocused();
    QVERIFY(QTest::qWaitForWindowExposed(f.controller->window()));
    QTRY_VERIFY(f.search()->hasFocus());

    QTest::mouseClick(f.view()->recentlyDeletedButton(), Qt::LeftButton);
    QVERIFY(f.view()->isShowingDeleted());
    // The pointer can be kept through the typing below because the search filters this same model
    // rather than setting another one on the list.
    QAbstractItemModel *listed = f.view()->listedModel();
    QCOMPARE(f.list()->model(), listed);
    QCOMPARE(listed->rowCount(), 2);
    QCOMPARE(listed->index(0, 0).data().toString(), QString("delta")); // newest deletion first
    QCOMPARE(f.search()->placeholderText(), QString("Search Recently Deleted"));
    QTRY_COMPARE(f.panel().height(), allnotes::panelHeight(2));

    QTest::keyClicks(f.search(), "bet");
    QCOMPARE(listed->rowCount(), 1);
    QCOMPARE(listed->index(0, 0).data().toString(), QString("beta test"));
    QTest::keyClick(f.search(), Qt::Key_Return);
    // Back at its old place (before "Gamma ray"), as it was, and opened.
    QCOMPARE(contentsOf(*f.store), (QStringList{"", "Alpha plan", "beta test", "Gamma ray", "beta blocker"}));
    QCOMPARE(*f.store->note(beta.id), beta);
    // Restoring is reported as a call of its own and not as a selection. The other deleted note,
    // "delta", stays in the list of deleted notes.
    QCOMPARE(f.registry.kinds(), QStringList{"restored"});
    QCOMPARE(f.registry.calls.first().id, beta.id);
    QCOMPARE(f.store->deletedNotes()->entries().size(), 1);

    // The list of notes again.
    f.controller->showWindow();
    QVERIFY(!f.view()->isShowingDeleted());
    QCOMPARE(f.list()->model(), f.view()->model());
}

void TestAllNotesPanel::deletingForGoodIsAskedFirst_data()
{
    QTest::addColumn<QString>("ask");      // "row" button or "empty"
    QTest::addColumn<QString>("answer");   // "delete", "cancel", "escape", "return"
    QTest::addColumn<QStringList>("kept"); // deleted notes left, newest first

    QTest::newRow("row, delete") << "row"
                                 << "delete" << QStringList{"Gamma ray"};
    QTest::newRow("row, cancel") << "row"
                                 << "cancel" << QStringList{"beta test", "Gamma ray"};
    QTest::newRow("row, escape") << "row"
                                 << "escape" << QStringList{"beta test", "Gamma ray"};
    // Return must not carry out something that cannot be undone, so pressing it straight away
    // counts as a no.
    QTest::newRow("row, return answers no") << "row"
                                            << "return" << QStringList{"beta test", "Gamma ray"};
    QTest::newRow("empty, delete") << "empty"
                                   << "delete" << QStringList{};
    QTest::newRow("empty, cancel") << "empty"
                                   << "cancel" << QStringList{"beta test", "Gamma ray"};
    QTest::newRow("empty, return answers no") << "empty"
                                              << "return" << QStringList{"beta test", "Gamma ray"};
}

// Both ways of deleting for good, one row's trash and the button for all, first put up a question.
// Until it is answered the store stays as it is, and any answer but "delete" leaves both entries
// in place.
void TestAllNotesPanel::deletingForGoodIsAskedFirst()
{
    QFETCH(QString, ask);
    QFETCH(QString, answer);
    QFETCH(QStringList, kept);

    Fixture f(fiveNotes());
    const Note gamma = f.store->notes().at(2);
    const Note beta = f.store->notes().at(1);
    f.store->deleteNote(gamma.id);
    // Deleted last, so it is listed first, and the trash of row 0 below belongs to "beta test".
    // That is why "Gamma ray" is the one kept after confirming for a row.
    f.store->deleteNote(beta.id);
    showAndWait(f);
    f.view()->setShowingDeleted(true);
    QCOMPARE(f.view()->listedModel()->rowCount(), 2);
    QVERIFY(f.view()->emptyButton()->isVisible());
    if (ask == "row") {
        QTest::mouseClick(
            f.list()->viewport(), Qt::LeftButton, Qt::NoModifier,
            NoteRowDelegate::trashRect(f.list()->visualRect(f.view()->listedModel()->index(0, 0))).center());
    } else {
        QTest::mouseClick(f.view()->emptyButton(), Qt::LeftButton);
    }
    // Asked, and nothing gone yet.
    QVERIFY(f.view()->confirmation()->isVisible());
    QCOMPARE(f.store->deletedNotes()->entries().size(), 2);
    // The question takes up room in the panel, so the height is left to settle before its buttons
    // are clicked.
    QTRY_COMPARE(f.panel().height(), f.view()->neededHeight());

    if (answer == "delete")
        QTest::mouseClick(f.view()->confirmButton(), Qt::LeftButton);
    else if (answer == "cancel")
        QTest::mouseClick(f.view()->cancelButton(), Qt::LeftButton);
    else
        QTest::keyClick(QApplication::focusWidget(), answer == "escape" ? Qt::Key_Escape : Qt::Key_Return);

    QVERIFY(!f.view()->confirmation()->isVisible());
    QStringList left;
    for (const DeletedNote &entry : f.store->deletedNotes()->entries())
        left.append(entry.note.content);
    QCOMPARE(left, kept);
    QCOMPARE(f.view()->listedModel()->rowCount(), kept.size());
    // The panel stays, and no note came back or went.
    QVERIFY(f.controller->isVisible());
    // Five notes less the two deleted at the start. Those went through the store directly, which
    // is why the registry has heard nothing.
    QCOMPARE(f.store->notes().size(), 3);
    QVERIFY(f.registry.calls.isEmpty());
}

// The confirmation covers the notes that were there when the question was asked. One deleted later
// was not part of it and has to survive.
void TestAllNotesPanel::emptyingKeepsNotesDeletedSinceAsking()
{
    Fixture f(fiveNotes());
    f.store->deleteNote(f.store->notes().at(1).id);
    showAndWait(f);
    f.view()->setShowingDeleted(true);
    QTest::mouseClick(f.view()->emptyButton(), Qt::LeftButton);
    // Another note is deleted (by a sync, say) while the question is up.
    const Note later = f.store->notes().at(2);
    f.store->deleteNote(later.id);
    QTest::mouseClick(f.view()->confirmButton(), Qt::LeftButton);
    const QList<DeletedNote> left = f.store->deletedNotes()->entries();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().note.id, later.id);
}

void TestAllNotesPanel::undoAfterDeletingTheSource_data()
{
    QTest::addColumn<QString>("typedInReplacement");
    QTest::addColumn<int>("notesAfter");
    // The five original notes are back and the replacement is removed, as nothing was written in
    // it. If it holds text it is kept, which makes six.
    QTest::newRow("untouched replacement goes") << "" << 5;
    QTest::newRow("written replacement stays") << "kept" << 6;
}

// Undoing the deletion of the source has to undo its side effect too, the replacement note, unless
// that would lose something the user wrote.
void TestAllNotesPanel::undoAfterDeletingTheSource()
{
    QFETCH(QString, typedInReplacement);
    QFETCH(int, notesAfter);

    Fixture f(fiveNotes());
    f.registry.frames.insert(f.source, geo::Rect{40, 400, 320, 250});
    f.controller->showWithSearchFocused();
    QVERIFY(QTest::qWaitForWindowExposed(f.controller->window()));
    QTRY_VERIFY(f.search()->hasFocus());
    const Note source = *f.store->note(f.source);
    QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(f, 0, true));
    QVERIFY(!f.store->note(f.source));
    const QUuid replacement = f.store->notes().first().id;
    QVERIFY(f.store->notes().first().content.isEmpty());
    // The replacement opened behind the panel; the keyboard stayed.
    QCOMPARE(f.registry.kinds().last(), QString("background"));
    QVERIFY(f.search()->hasFocus());
    if (!typedInReplacement.isEmpty())
        f.store->update(replacement, typedInReplacement);
    // The deletion has itself made "close" and "background" calls. They are dropped here so that
    // the last two checks see those of the undo.
    f.registry.calls.clear();

    QTest::keyClick(f.search(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.store->notes().size(), notesAfter);
    QCOMPARE(*f.store->note(f.source), source);
    // Back at its own place: first, where it was.
    QCOMPARE(f.store->indexOf(f.source), typedInReplacement.isEmpty() ? 0 : 1);
    QCOMPARE(f.store->note(replacement).has_value(), !typedInReplacement.isEmpty());
    // Neither the source nor an empty replacement is left among the deleted.
    QVERIFY(f.store->deletedNotes()->entries().isEmpty());
    // A window is closed just in the case where its note is removed, which is the untouched
    // replacement.
    QCOMPARE(f.registry.kinds().contains("close"), typedInReplacement.isEmpty());
    QVERIFY(f.registry.kinds().contains("background")); // the source's window comes back
}

void TestAllNotesPanel::rowsShowDateAndWindow_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<QString>("shown");
    QTest::newRow("closed") << false << false << "Closed";
    QTest::newRow("open") << true << false << "Open";
    // A pinned note is open as well, so both are set here, and "Pinned" must win over "Open".
    QTest::newRow("pinned") << true << true << "Pinned";
}

// The window state comes from the registry and not from the note: having a frame there makes a
// note open. Both are set before the panel is shown, so the rows have them from the start.
void TestAllNotesPanel::rowsShowDateAndWindow()
{
    QFETCH(bool, open);
    QFETCH(bool, pinned);
    QFETCH(QString, shown);
    Fixture f(fiveNotes());
    const QUuid id = f.store->notes().at(1).id;
    if (open)
        f.registry.frames.insert(id, geo::Rect{0, 0, 320, 180});
    if (pinned)
        f.registry.pinned.insert(id);
    showAndWait(f);
    const QModelIndex row = f.view()->model()->index(1);
    QCOMPARE(row.data(AllNotesModel::WindowShownTextRole).toString(), shown);
    // The note's own time value is converted the same way for the expected side, so the test does
    // not depend on the current date.
    QCOMPARE(row.data(AllNotesModel::UpdatedAtRole).toDateTime(), referenceDateTime(f.store->notes().at(1).updatedAt));
}

QTEST_MAIN(TestAllNotesPanel)
#include "tst_AllNotesPanel.moc"
