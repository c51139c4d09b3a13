// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewTestUtil.h"

#include "editor/PageEditor.h"
#include "models/NotesFile.h"
#include "views/NativeNoteText.h"
#include "views/NoteColorPicker.h"
#include "views/NoteToolbar.h"

#include <QToolTip>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

} // namespace

// Drives a NoteView from outside and checks what it does when it appears, when the page reports,
// when the store changes and when the pointer moves or clicks. Each test builds its own
// ViewFixture, whose store, bridge and fake page the view is wired to, so no note data passes
// between tests. Order matters throughout: a view loads its note at show(), the page takes text
// only after finishLoad(), and the fake page records what is pushed to it. Tests therefore clear
// those calls, or create a signal spy, just before the step they measure. State that changes at
// once is checked directly, while faded state is polled with the QTRY macros.
Q_DECLARE_METATYPE(QList<NoteColor>)

// A change made to the store, given the id of a note other than the view's.
using OtherNoteOp = std::function<void(NoteStore &, const QUuid &)>;
// Lets the callable travel as a test data column, since Qt Test stores column values by their meta
// type.
Q_DECLARE_METATYPE(OtherNoteOp)

// How the note view reacts to its appearance, the page, the store and the bridge.
class NoteViewReactionsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name. A slot ending in _data fills the table for the slot named
    // without that ending, which then runs once per row.
    void appearanceLoadsTextAndAccent_data();
    void appearanceLoadsTextAndAccent();
    void openingANoteLeavesItUntouched();
    void pageEditsReachTheStore();
    void textBeforeAppearanceIsNotWritten();
    void textChangedElsewhereReachesThePage();
    void mergedChangeReachesTheView();
    void colorChangesMoveAccentAndWash_data();
    void colorChangesMoveAccentAndWash();
    void missingNote();
    void otherNotesLeaveTheViewAlone_data();
    void otherNotesLeaveTheViewAlone();
    void heightReports_data();
    void heightReports();
    void hoverShowsControlsAndHidesTitle();
    void helpShowsForAButtonThatAppearsUnderARestingPointer();
    void formatBarHidesTitle();
    void pointerLeavingClosesPicker();
    void clickAwayClosesPickerAndEatsTheClick();
    void characterCount();
    void saveFailureShowsInTheFooter();
    void toolbarActionsReachTheView_data();
    void toolbarActionsReachTheView();
    void backgroundPressesGoToTheWindow();
};

// The accent is the exact string the page gets: the default colour maps to a CSS system colour
// keyword, the others to rgb(). The empty row shows that loading is tracked apart from the text,
// because didLoadContent() must turn true even when there is nothing to load.
void NoteViewReactionsTest::appearanceLoadsTextAndAccent_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<NoteColor>("color");
    QTest::addColumn<QString>("accent");
    QTest::newRow("default colour") << QStringLiteral("# Groceries\nmilk") << NoteColor::Default
                                    << QStringLiteral("CanvasText");
    QTest::newRow("teal") << QStringLiteral("Plain") << NoteColor::Teal << QStringLiteral("rgb(38,209,194)");
    QTest::newRow("empty text, yellow") << QString() << NoteColor::Yellow << QStringLiteral("rgb(255,209,0)");
}

void NoteViewReactionsTest::appearanceLoadsTextAndAccent()
{
    QFETCH(QString, content);
    QFETCH(NoteColor, color);
    QFETCH(QString, accent);

    ViewFixture f(content, color);
    NoteView &view = f.makeView();
    // Making the view does not read the note. Its content stays empty until show(), whatever the
    // store holds.
    QVERIFY(!view.didLoadContent());
    QCOMPARE(view.content(), QString());

    view.show();
    QVERIFY(view.didLoadContent());
    QCOMPARE(view.content(), content);
    QCOMPARE(view.editor()->text(), content);
    QCOMPARE(f.bridge.pendingAccent(), accent);
    // Comparing the whole list proves that appearing sends exactly one accent, even though the
    // page has not finished loading.
    QCOMPARE(f.page->accents(), QStringList{accent});

    // Once the page has loaded, it receives the text and the same accent.
    f.page->finishLoad();
    // One entry means the text went out once, and only now that the page is ready. The accent may
    // be sent again at this point, so the next check looks at the last one only.
    QCOMPARE(f.page->loads(), QStringList{content});
    QCOMPARE(f.page->accents().last(), accent);
}

void NoteViewReactionsTest::openingANoteLeavesItUntouched()
{
    ViewFixture f(QStringLiteral("Keep me\nexactly"), NoteColor::Rose);
    // Saves what the set-up left pending. Without this, the hasPendingSave() check at the end
    // could not tell the fixture's own change from one made by opening the note.
    f.store->flush();
    const Note before = *f.store->note(f.id);
    // Created before the view, so an update sent while it is made, shown or loaded is counted too.
    QSignalSpy updates(f.store.get(), &NoteStore::noteUpdated);

    NoteView &view = f.makeView();
    view.show();
    f.page->finishLoad();
    // The page echoes the text it was given.
    f.page->reportContent(before.content, 80.0, 14);

    QCOMPARE(updates.count(), 0);
    QCOMPARE(*f.store->note(f.id), before);
    QVERIFY(!f.store->hasPendingSave());
}

// A page report goes through the view into the store within the call, so the results are read
// straight afterwards without waiting.
void NoteViewReactionsTest::pageEditsReachTheStore()
{
    ViewFixture f(QStringLiteral("Draft"));
    // Copied out before the edit, because the note's own time stamp is about to move.
    const double updatedBefore = f.store->note(f.id)->updatedAt;
    NoteView &view = f.makeView();
    view.show();
    f.page->finishLoad();

    f.page->reportContent(QStringLiteral("Draft, edited"));
    QCOMPARE(view.content(), QStringLiteral("Draft, edited"));
    QCOMPARE(f.store->note(f.id)->content, QStringLiteral("Draft, edited"));
    QVERIFY(f.store->note(f.id)->updatedAt > updatedBefore);

    // Emptying the note is an edit like any other.
    f.page->reportContent(QString());
    // An empty string is real text and replaces the content, unlike the null() value other tests
    // pass to leave the text out of a report.
    QCOMPARE(f.store->note(f.id)->content, QString());
}

void NoteViewReactionsTest::textChangedElsewhereReachesThePage()
{
    ViewFixture f(QStringLiteral("Draft"));
    NoteView &view = f.makeView();
    view.show();
    f.page->finishLoad();
    // Drops the first load and accent, so loads() below holds only what is pushed after the note
    // was opened.
    f.page->calls.clear();

    // Our own edit comes back from the store unchanged: nothing is pushed.
    f.page->reportContent(QStringLiteral("Draft, typed"));
    QVERIFY(f.page->loads().isEmpty());

    // A merge of the notes file changes the text: the page is given it.
    f.store->update(f.id, QStringLiteral("Draft, from the laptop"));
    QCOMPARE(view.content(), QStringLiteral("Draft, from the laptop"));
    // The earlier typed edit caused no load, so this single entry is the change made directly in
    // the store.
    QCOMPARE(f.page->loads(), QStringList{QStringLiteral("Draft, from the laptop")});
    // The page's echo is no new edit.
    QSignalSpy updates(f.store.get(), &NoteStore::noteUpdated);
    f.page->reportContent(QStringLiteral("Draft, from the laptop"));
    // The echo equals the stored text, so it must end here. If it counted as an edit, the store
    // and the page could keep answering each other.
    QCOMPARE(updates.count(), 0);
}

void NoteViewReactionsTest::mergedChangeReachesTheView()
{
    ViewFixture f(u"Draft\nbody"_s);
    // With a second note in the file, the merge has to match notes rather than assume there is
    // one, and that note must come through unchanged.
    const QUuid other = f.store->createNote().id;
    NoteView &view = f.makeView();
    view.show();
    f.page->finishLoad();
    // Brings the file level with the store first, so the only difference the merge finds is the
    // one written below.
    f.store->flush();
    f.page->calls.clear();

    // Another program changes this note's text and colour in the notes file.
    QList<Note> disk = f.store->notes();
    // The list is a copy of the store's own, in the same order, so an index from the store is
    // valid in it.
    const int mine = f.store->indexOf(f.id);
    disk[mine].content = u"From the laptop\nbody"_s;
    disk[mine].noteColor = NoteColor::Blue;
    QFile file(f.store->saveFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(*notesfile::encode(disk));
    // Closing flushes the bytes to disk. The store reads the file in the next step and could
    // otherwise see only part of it.
    file.close();
    f.store->absorbExternalChanges();

    QCOMPARE(f.store->note(other)->content, QString());
    QCOMPARE(view.content(), u"From the laptop\nbody"_s);
    // The title comes from the first line: "From the laptop\nbody" gives "From the laptop".
    QCOMPARE(view.titleText(), u"From the laptop"_s);
    QCOMPARE(pickerOf(view)->selectedColor(), NoteColor::Blue);
    // Text and colour changed in one merge, yet the page gets one load and one accent, not a
    // repeat for each changed field.
    QCOMPARE(f.page->loads(), QStringList{u"From the laptop\nbody"_s});
    QCOMPARE(f.page->accents(), QStringList{u"rgb(20,122,255)"_s});
}

// The view ignores page text until it has loaded the note. Otherwise an early report would replace
// "Stored" in the store before the user had seen it.
void NoteViewReactionsTest::textBeforeAppearanceIsNotWritten()
{
    ViewFixture f(QStringLiteral("Stored"));
    NoteView &view = f.makeView();
    QSignalSpy updates(f.store.get(), &NoteStore::noteUpdated);
    // A page report before the view has loaded the stored text.
    f.page->reportContent(QStringLiteral("Too early"));
    QCOMPARE(updates.count(), 0);
    view.show();
    QCOMPARE(view.content(), QStringLiteral("Stored"));
    QCOMPARE(f.store->note(f.id)->content, QStringLiteral("Stored"));
}

void NoteViewReactionsTest::colorChangesMoveAccentAndWash_data()
{
    QTest::addColumn<QList<NoteColor>>("colors");
    QTest::addColumn<QStringList>("accents");
    QTest::newRow("default, yellow, blue, default")
        << QList<NoteColor>{NoteColor::Yellow, NoteColor::Blue, NoteColor::Default}
        << QStringList{QStringLiteral("rgb(255,209,0)"), QStringLiteral("rgb(20,122,255)"),
                       QStringLiteral("CanvasText")};
    // The second Graphite changes nothing, so two updates lead to one accent.
    QTest::newRow("same colour twice sends once") << QList<NoteColor>{NoteColor::Graphite, NoteColor::Graphite}
                                                  << QStringList{QStringLiteral("rgb(115,115,115)")};
}

void NoteViewReactionsTest::colorChangesMoveAccentAndWash()
{
    QFETCH(QList<NoteColor>, colors);
    QFETCH(QStringList, accents);

    ViewFixture f(QStringLiteral("Colourful"));
    NoteView &view = f.makeView();
    view.show();
    f.page->finishLoad();
    // The fixture's note has the default colour here, which is shown as no wash at all rather than
    // as a wash of some neutral colour.
    QVERIFY(!view.colorWash());
    f.page->calls.clear();

    for (NoteColor c : colors) {
        f.store->update(f.id, c);
        // The picker follows the store, not only its own clicks, and does so before update()
        // returns.
        QCOMPARE(pickerOf(view)->selectedColor(), c);
        if (c == NoteColor::Default) {
            QVERIFY(!view.colorWash());
        } else {
            QVERIFY(view.colorWash());
            // The wash moves to its new colour over time, so the end value is polled for. Going
            // back to the default is checked at once, because the wash is then simply gone.
            QTRY_COMPARE(view.colorWash()->rgba(), pickerDisplayColor(c).rgba());
        }
        QCOMPARE(f.bridge.pendingAccent(), editorAccent(c));
    }
    // Compares the full sequence, so a missing, repeated or reordered accent fails even though
    // each step passed on its own.
    QCOMPARE(f.page->accents(), accents);
}

void NoteViewReactionsTest::missingNote()
{
    ViewFixture f(QStringLiteral("Soon gone"), NoteColor::Purple);
    NoteView &view = f.makeView();
    view.show();
    f.page->finishLoad();
    QVERIFY(view.colorWash());

    // Deletes the note under an open view. The view must fall back to the title, wash, accent and
    // picker colour of a default note instead of keeping the old purple.
    f.store->deleteNote(f.id);
    QCOMPARE(view.titleText(), QStringLiteral("New Note"));
    QVERIFY(!view.colorWash());
    QCOMPARE(f.bridge.pendingAccent(), QStringLiteral("CanvasText"));
    QCOMPARE(pickerOf(view)->selectedColor(), NoteColor::Default);

    // Edits keep flowing to the store, which ignores them.
    f.page->reportContent(QStringLiteral("typed after"));
    // A late report must not bring the deleted note back.
    QVERIFY(!f.store->note(f.id));
    QVERIFY(f.store->notes().isEmpty());

    // A view made for a note that is not there at all.
    NoteSession orphanSession(QUuid::createUuid(), f.store.get());
    NoteView orphan(&orphanSession, &f.bridge, new FakeEditorPage);
    orphan.show();
    QCOMPARE(orphan.content(), QString());
    QCOMPARE(orphan.titleText(), QStringLiteral("New Note"));
    QCOMPARE(f.bridge.pendingAccent(), QStringLiteral("CanvasText"));
}

// Each row is one operation on the store. The first three act on the other note, while the last
// ignores the id and adds a third note.
void NoteViewReactionsTest::otherNotesLeaveTheViewAlone_data()
{
    QTest::addColumn<OtherNoteOp>("op");
    QTest::newRow("text") << OtherNoteOp(
        [](NoteStore &s, const QUuid &other) { s.update(other, u"# Theirs\nbody"_s); });
    QTest::newRow("colour") << OtherNoteOp([](NoteStore &s, const QUuid &other) { s.update(other, NoteColor::Rose); });
    QTest::newRow("deleted") << OtherNoteOp([](NoteStore &s, const QUuid &other) { s.deleteNote(other); });
    QTest::newRow("a new note") << OtherNoteOp([](NoteStore &s, const QUuid &) { s.createNote(); });
}

void NoteViewReactionsTest::otherNotesLeaveTheViewAlone()
{
    QFETCH(OtherNoteOp, op);
    ViewFixture f(u"Mine\nbody"_s, NoteColor::Teal);
    const QUuid other = f.store->createNote().id;
    f.store->update(other, u"Theirs"_s);
    NoteView &view = f.makeView();
    view.show();
    f.page->finishLoad();
    // Brings the wash to its final colour before it is recorded. A fade still running would change
    // the value and look like a reaction to the other note.
    view.finishAnimations();
    QVERIFY(view.colorWash());
    const QRgb wash = view.colorWash()->rgba();
    f.page->calls.clear();

    op(*f.store, other);
    QCOMPARE(view.titleText(), u"Mine"_s);
    QCOMPARE(view.content(), u"Mine\nbody"_s);
    QVERIFY(view.colorWash());
    QCOMPARE(view.colorWash()->rgba(), wash);
    QCOMPARE(pickerOf(view)->selectedColor(), NoteColor::Teal);
    QCOMPARE(f.bridge.pendingAccent(), editorAccent(NoteColor::Teal));
    // Checks calls of every kind, not just loads and accents: the page hears nothing at all.
    QVERIFY(f.page->calls.isEmpty());
}

// Heights are raised to at least 56 and signalled only when the result differs from the current
// one. For reports 120 then 20, the first signals 120, the second becomes 56 and signals that. For
// 120, 120, 200 the middle one is silent.
void NoteViewReactionsTest::heightReports_data()
{
    QTest::addColumn<QList<double>>("reports");
    QTest::addColumn<QList<double>>("signalled");
    QTest::newRow("one change") << QList<double>{120} << QList<double>{120};
    QTest::newRow("equal to the start (56)") << QList<double>{56} << QList<double>{};
    QTest::newRow("repeat is silent") << QList<double>{120, 120, 200} << QList<double>{120, 200};
    QTest::newRow("small heights count as 56") << QList<double>{120, 20} << QList<double>{120, 56};
}

void NoteViewReactionsTest::heightReports()
{
    QFETCH(QList<double>, reports);
    QFETCH(QList<double>, signalled);
    ViewFixture f(QStringLiteral("Height"));
    NoteView &view = f.makeView();
    view.show();
    f.page->finishLoad();
    QSignalSpy spy(&view, &NoteView::editorHeightChanged);
    // The null text makes these reports about height alone, so the note's content stays out of it.
    for (double h : reports)
        f.page->reportContent(FakeEditorPage::null(), h);
    QList<double> got;
    for (const auto &args : spy)
        got << args.at(0).toDouble();
    QCOMPARE(got, signalled);
}

void NoteViewReactionsTest::hoverShowsControlsAndHidesTitle()
{
    ViewFixture f(QStringLiteral("## Shopping\nmore"));
    NoteView &view = f.makeView();
    view.show();
    // The heading marks are dropped from the title: "## Shopping" reads "Shopping".
    QCOMPARE(view.titleText(), QStringLiteral("Shopping"));
    QVERIFY(view.isTitleShown());
    QVERIFY(!toolbarOf(view)->isVisible());
    QVERIFY(!pickerOf(view)->isVisible());

    f.bridge.setWindowHovered(true);
    // The title's state flips at once, while its opacity and the controls follow by animation.
    // That is why this line checks directly and the next ones poll.
    QVERIFY(!view.isTitleShown());
    QTRY_VERIFY(toolbarOf(view)->isVisible());
    QTRY_VERIFY(pickerOf(view)->isVisible());
    QTRY_COMPARE(view.titleOpacity(), 0.0);
    QTRY_VERIFY(!toolbarOf(view)->graphicsEffect()); // at rest: drawn without effect

    // An equal assignment is announced but changes nothing.
    f.bridge.setWindowHovered(true);
    QVERIFY(toolbarOf(view)->isVisible());

    f.bridge.setWindowHovered(false);
    QVERIFY(view.isTitleShown());
    QTRY_VERIFY(!toolbarOf(view)->isVisible());
    QTRY_VERIFY(!pickerOf(view)->isVisible());
    QTRY_COMPARE(view.titleOpacity(), 1.0);

    // The title follows the note.
    f.store->update(f.id, QStringLiteral("Renamed\nbody"));
    QCOMPARE(view.titleText(), QStringLiteral("Renamed"));
}

// The toolbar fades in under a pointer that has stopped where its "New note"
// button appears: no further move comes, yet the button's help shows.
void NoteViewReactionsTest::helpShowsForAButtonThatAppearsUnderARestingPointer()
{
    ViewFixture f(QStringLiteral("Shopping"));
    NoteView &view = f.makeView();
    // The button has a position although it is still hidden, and that lets the pointer be placed
    // before anything is shown.
    QWidget *button = toolbarOf(view)->newNoteButton();
    // The pointer is already where the button will be when the note maps
    // under it: the window system reports no move.
    view.move(200, 200);
    // The button's geometry is relative to the toolbar, so the toolbar's position is added before
    // mapping from the view to the screen.
    QCursor::setPos(view.mapToGlobal(button->geometry().center() + toolbarOf(view)->pos()));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The starting point: the pointer rests on the spot, but with the button hidden there must be
    // no help yet.
    QVERIFY(!button->isVisible());
    QVERIFY(!QToolTip::isVisible());

    f.bridge.setWindowHovered(true);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), button->toolTip());
    // The tooltip belongs to the whole application, so one left open would still be visible in a
    // later test.
    QToolTip::hideText();
}

void NoteViewReactionsTest::formatBarHidesTitle()
{
    ViewFixture f(QStringLiteral("Title"));
    NoteView &view = f.makeView();
    view.show();
    FormatState s;
    s.visible = true;
    f.bridge.setState(s);
    QVERIFY(!view.isTitleShown());
    // Read without polling: the format bar hides the title at once, unlike hovering, which fades
    // it.
    QCOMPARE(view.titleOpacity(), 0.0);
    s.visible = false;
    f.bridge.setState(s);
    QVERIFY(view.isTitleShown());
}

void NoteViewReactionsTest::pointerLeavingClosesPicker()
{
    ViewFixture f(QStringLiteral("Pick"));
    // Set before the view is made, so the view starts out with its controls wanted.
    // finishAnimations() then brings them to rest so they can be clicked.
    f.bridge.setWindowHovered(true);
    NoteView &view = f.makeView();
    view.show();
    view.finishAnimations();

    QTest::mouseClick(pickerOf(view), Qt::LeftButton);
    QVERIFY(pickerOf(view)->isExpanded());
    QVERIFY(gridOf(view)->isVisible());
    QVERIFY(clickAwayOf(view)->isVisible());

    f.bridge.setWindowHovered(false);
    // Leaving closes the picker and removes the click-away layer immediately. The grid and the
    // picker itself may still be fading, so those are polled.
    QVERIFY(!pickerOf(view)->isExpanded());
    QVERIFY(!clickAwayOf(view)->isVisible());
    QTRY_VERIFY(!gridOf(view)->isVisible());
    QTRY_VERIFY(!pickerOf(view)->isVisible());

    // Back again: the picker shows, closed.
    f.bridge.setWindowHovered(true);
    QTRY_VERIFY(pickerOf(view)->isVisible());
    // The open state is not remembered: hovering again brings back the picker, but not its grid.
    QVERIFY(!pickerOf(view)->isExpanded());
    QVERIFY(!pickerOf(view)->isExpanded());
    QVERIFY(!gridOf(view)->isVisible());
}

void NoteViewReactionsTest::clickAwayClosesPickerAndEatsTheClick()
{
    ViewFixture f(QStringLiteral("Pick"));
    f.bridge.setWindowHovered(true);
    NoteView &view = f.makeView();
    view.show();
    view.finishAnimations();
    QSignalSpy pin(&view, &NoteView::pinRequested);

    view.setColorPickerOpen(true);
    QVERIFY(clickAwayOf(view)->isVisible());
    // A click where the pin button is lands on the click-away layer.
    const QPoint pinCentre = toolbarOf(view)->pinButton()->geometry().center() + toolbarOf(view)->pos();
    // childAt() returns the topmost child, so this proves the layer lies over the toolbar. QTest
    // sends a click to whichever widget it is given, so the click below could not show that by
    // itself.
    QCOMPARE(view.childAt(pinCentre), clickAwayOf(view));
    QTest::mouseClick(clickAwayOf(view), Qt::LeftButton, {}, pinCentre);
    QVERIFY(!pickerOf(view)->isExpanded());
    QCOMPARE(pin.count(), 0);
    QVERIFY(!toolbarOf(view)->pinButton()->isPressed());
    // Waits for the grid to go before asking again which widget lies at the pin button's place.
    QTRY_VERIFY(!gridOf(view)->isVisible());
    // Closed, the same place reaches the button again.
    QCOMPARE(view.childAt(pinCentre), toolbarOf(view)->pinButton());
}

void NoteViewReactionsTest::characterCount()
{
    ViewFixture f(QStringLiteral("abc"));
    NoteView &view = f.makeView();
    view.show();
    // The note holds "abc", yet the count is 0: the number comes from the page's reports, and the
    // page has not made one.
    QCOMPARE(countLabelOf(view)->text(), QStringLiteral("0 characters"));
    f.page->finishLoad();
    // Both null values leave text and height alone, so this report carries only the count.
    f.page->reportContent(FakeEditorPage::null(), FakeEditorPage::null(), 1234);
    // digits grouped as the user's locale groups them
    QCOMPARE(countLabelOf(view)->text(), QStringLiteral("%1 characters").arg(QLocale().toString(1234)));
    // Shown whether or not the pointer is over the window.
    f.bridge.setWindowHovered(true);
    // digits grouped as the user's locale groups them
    QCOMPARE(countLabelOf(view)->text(), QStringLiteral("%1 characters").arg(QLocale().toString(1234)));
    QCOMPARE(NativeNoteText::countText(1), QStringLiteral("1 character"));
}

// Amber pixels in the footer row, where the warning stands in for the count.
static int footerAmber(NoteView &view)
{
    const QImage image = view.grab().toImage();
    int amber = 0;
    for (int y = image.height() - 52; y < image.height(); ++y) {
        for (int x = 0; x < image.width() - 40; ++x) {
            const QColor c = image.pixelColor(x, y);
            // The condition adds 1 or 0. A colour of (255,159,10) counts, while a yellow of
            // (255,209,0) does not, because its green is not below 190.
            amber += c.red() > 200 && c.green() > 120 && c.green() < 190 && c.blue() < 80;
        }
    }
    return amber;
}

void NoteViewReactionsTest::saveFailureShowsInTheFooter()
{
    ViewFixture f(QStringLiteral("abc"));
    const QString path = f.store->saveFilePath();
    QVERIFY(QDir().mkpath(path)); // a folder in the way: the file can't be replaced
    NoteView &view = f.makeView();
    view.show();
    QCOMPARE(countLabelOf(view)->warning(), QString());
    // The folder already blocks the file, but no warning shows until a save has been tried and has
    // failed.
    QCOMPARE(footerAmber(view), 0);

    f.store->flush();
    const QString reason = f.store->saveFailure();
    QVERIFY(reason.contains(path));
    QCOMPARE(countLabelOf(view)->warning(), reason);
    // A lower bound rather than an exact number, since the pixels drawn for the warning depend on
    // fonts and smoothing.
    QVERIFY(footerAmber(view) > 20);
    // Searches all child widgets, so the test does not depend on which one carries the tooltip.
    // The same list is used again at the end, to show that the reason is gone from every one of
    // them.
    const auto tips = view.findChildren<QWidget *>();
    QVERIFY(std::any_of(tips.begin(), tips.end(), [&](QWidget *w) { return w->toolTip().contains(reason); }));
    QCOMPARE(countLabelOf(view)->text(), QStringLiteral("0 characters")); // still counted, just not shown

    // Clears the way first, because the flush that follows can succeed only once the folder is
    // gone.
    QVERIFY(QDir(path).removeRecursively());
    f.store->flush(); // the pending retry, now
    QCOMPARE(f.store->saveFailure(), QString());
    QCOMPARE(countLabelOf(view)->warning(), QString());
    QCOMPARE(footerAmber(view), 0);
    QVERIFY(std::none_of(tips.begin(), tips.end(), [&](QWidget *w) { return w->toolTip().contains(reason); }));
}

// The first column picks the button, and the other three say how often each signal must fire.
void NoteViewReactionsTest::toolbarActionsReachTheView_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("pin");
    QTest::addColumn<int>("allNotes");
    QTest::addColumn<int>("newNote");
    QTest::newRow("pin") << 0 << 1 << 0 << 0;
    QTest::newRow("all notes") << 1 << 0 << 1 << 0;
    QTest::newRow("new note") << 2 << 0 << 0 << 1;
}

void NoteViewReactionsTest::toolbarActionsReachTheView()
{
    QFETCH(int, button);
    QFETCH(int, pin);
    QFETCH(int, allNotes);
    QFETCH(int, newNote);
    ViewFixture f(QStringLiteral("Buttons"));
    // The toolbar is shown only while the window is hovered, so this has to come before the
    // clicks.
    f.bridge.setWindowHovered(true);
    NoteView &view = f.makeView();
    view.show();
    view.finishAnimations();
    QSignalSpy pinSpy(&view, &NoteView::pinRequested);
    QSignalSpy allSpy(&view, &NoteView::allNotesRequested);
    QSignalSpy newSpy(&view, &NoteView::newNoteRequested);
    // The cast gives the arms a common pointer type, so buttons of different classes can share one
    // variable.
    QWidget *target = button == 0   ? static_cast<QWidget *>(toolbarOf(view)->pinButton())
                      : button == 1 ? toolbarOf(view)->allNotesButton()
                                    : toolbarOf(view)->newNoteButton();
    QTest::mouseClick(target, Qt::LeftButton);
    // All three signals are counted for each button, so a click wired to the wrong signal, or to
    // two, fails as well.
    QCOMPARE(pinSpy.count(), pin);
    QCOMPARE(allSpy.count(), allNotes);
    QCOMPARE(newSpy.count(), newNote);
    // The view never toggles the pin itself.
    QCOMPARE(f.bridge.isPinned(), false);
}

void NoteViewReactionsTest::backgroundPressesGoToTheWindow()
{
    // The window behind the view moves the note from presses the view leaves.
    class Window : public QWidget
    {
    public:
        int presses = 0;

    protected:
        // Qt passes a mouse press that a child ignores on to its parent, so each press counted
        // here is one the view did not take.
        void mousePressEvent(QMouseEvent *e) override
        {
            ++presses;
            e->accept();
        }
    };
    Window window; // outlives the view it holds
    ViewFixture f(QStringLiteral("Move me"));
    f.makeView();
    window.resize(320, 400);
    // Parenting makes the window an owner too. The fixture is declared later and so destroyed
    // first, which removes the view from the window before the window would delete its children.
    f.view->setParent(&window);
    f.view->setGeometry(window.rect());
    // Comes after the parenting: showing a window also shows the children it already has, while a
    // child added later would need its own show().
    window.show();

    // Header band, footer band (over the character count), a card corner.
    const QList<QPoint> places{QPoint(100, 20), QPoint(30, 400 - 26), QPoint(4, 200)};
    for (const QPoint &p : places) {
        // A null result means no child covers the point, so a real press there would go to the
        // view itself, which is where the test then sends it.
        QWidget *hit = f.view->childAt(p);
        QVERIFY2(!hit, qPrintable(QStringLiteral("a child takes presses at %1,%2").arg(p.x()).arg(p.y())));
        QTest::mouseClick(f.view.get(), Qt::LeftButton, {}, p);
    }
    QCOMPARE(window.presses, places.size());

    // With the colour grid open the same places close it instead.
    f.bridge.setWindowHovered(true);
    f.view->setColorPickerOpen(true);
    QCOMPARE(f.view->childAt(places.first()), clickAwayOf(*f.view));
}

// Supplies main() with an application object, which widgets need. The moc include follows because
// the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(NoteViewReactionsTest)
#include "tst_NoteViewReactions.moc"
