// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowsTestUtil.h"

#include "models/DeletedNotes.h"
#include "platform/NewNotePlace.h"
#include "windows/NoteWindow.h"
#include "windows/WindowStacking.h"
#include "windows/WindowStates.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

// Exercises how note windows are remembered between runs, from the JSON codec in windowsfile,
// through WindowStateStore, up to the NoteWindows manager that opens and closes real windows. The
// restart tests share one pattern: a Session works on the file at m_path and is ended, then a
// second Session or a direct decode of the file shows what was kept. The NoteStore is created
// outside the sessions, so both runs see the same notes. Frames in these tests have y growing
// upward, so minY() is a bottom edge, while the file holds desktop coordinates that do not depend
// on the primary screen's height. Expected positions are therefore worked out from the visible
// area of the screen the test runs on.
Q_DECLARE_METATYPE(WindowStates)

namespace {

const QUuid kA = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
// The letters matter: encodeReadsBack() looks for this id in upper case, which an id made of
// digits alone could not show.
const QUuid kB = QUuid::fromString(QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));

// One run of the app as far as windows go: note windows with fake pages
// remembering its windows in a file. Ending it takes the windows down the way
// quitting does, without closing them.
struct Session
{
    Session(NoteStore *store, const QString &statesPath)
        : states(statesPath)
        , manager(store, shared.services())
    {
        // Both calls come before any window is opened: windows need the fake page when they are
        // built, and their remembered frames when they are placed.
        manager.setPageFactory([](QWidget *) -> EditorPage * { return new FakeEditorPage; });
        manager.windowMemory()->setStore(&states);
    }
    // The order of these members is needed. The manager is built from shared.services() and its
    // window memory is given the address of states, so both must be constructed before it and
    // destroyed after it.
    WindowStateStore states;
    TestWindowServices shared;
    NoteWindows manager;

    NoteWindow *window(const QUuid &id) const
    {
        // Null for a note without an open window. The tests that use the result directly rely on
        // the note having been opened first.
        NoteWindowController *c = manager.controller(id);
        return c ? c->window() : nullptr;
    }
};

QByteArray readAll(const QString &path)
{
    // A file that can't be opened gives the same empty bytes as an empty one; callers notice
    // because decoding them then fails.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    // QFile creates no folders, so a test has to make the parent of m_path before it calls this. A
    // failed check here returns from the helper only; the test is marked as failed but runs on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

double primaryHeight()
{
    return screens::primaryScreenHeight();
}

// A file entry for a frame in the app's coordinates, as the current form holds it.
WindowState entryFor(const geo::Rect &frame, bool pinned = true, bool open = true, bool heightByHand = false)
{
    // The file counts y differently from the app, so a frame must be converted before it is
    // compared with, or written as, a stored entry.
    return WindowState{windowsfile::toDesktop(frame, primaryHeight()), pinned, open, heightByHand};
}

// A file entry in the form written before versions: y up from the bottom of
// the primary screen, no heightByHand.
QByteArray legacyFile(const QUuid &id, const geo::Rect &frame)
{
    // Each arg() fills the lowest-numbered marker left, so the calls must follow the order of the
    // markers. The note is written as open, so that openAllExistingNotes() brings its window up.
    return QStringLiteral("{\"windows\":{\"%1\":{\"x\":%2,\"y\":%3,\"width\":%4,\"height\":%5,"
                          "\"pinned\":true,\"open\":true}}}")
        .arg(id.toString(QUuid::WithoutBraces).toUpper())
        .arg(frame.x)
        .arg(frame.y)
        .arg(frame.width)
        .arg(frame.height)
        .toUtf8();
}

// A frame well inside the main screen, whatever its size.
geo::Rect placeOnScreen(double dx, double dy, double width, double height)
{
    // value() throws when there is no main screen, so these tests need a platform that reports
    // one.
    const geo::Rect visible = screens::mainVisibleFrame().value();
    // dy is the gap between the bottom of the usable area and the bottom edge of the frame, since
    // y grows upward.
    return {visible.x + dx, visible.y + dy, width, height};
}

} // namespace

class WindowStatesTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function, and again before each row of a data-driven one,
    // so no row sees a file left by another.
    void init();

    void decode_data();
    void decode();
    void encodeReadsBack();

    void framesPinsAndClosedWindowsSurviveARestart();
    void stackingSurvivesARestart_data();
    void stackingSurvivesARestart();
    void recordingAFrameKeepsThePlaceInTheStack();
    void placesDoNotDependOnThePrimaryScreen_data();
    void placesDoNotDependOnThePrimaryScreen();
    void fileOfTheOlderFormIsConvertedOnce();
    void restoredSizesAreHeldToTheScreen_data();
    void restoredSizesAreHeldToTheScreen();
    void rememberedHeightAndTheContent_data();
    void rememberedHeightAndTheContent();
    void everyWindowClosedStaysClosedUntilAskedFor();
    void quittingKeepsWindowsRememberedAsOpen_data();
    void quittingKeepsWindowsRememberedAsOpen();
    void staleEntriesAreDroppedAtTheNextWrite();
    void unreadableFileIsKeptAside();
    void missingFileIsNoError();
    void rememberedFrameOffEveryScreenComesBack();
    void windowLeftOffScreenIsBroughtBack();
    void newNotesCascade();
    void noteRestoredFromDeletedComesBackAsItWas();
    void growingNoteNearTheBottomStaysWhole();

private:
    // Owns the folder on disk; replacing or destroying it deletes the folder with all that the
    // test wrote there.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void WindowStatesTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The two folders in this path do not exist yet. Tests that write the file themselves create
    // them first; in the others the store has to do it when it saves.
    m_path = m_dir->filePath(QStringLiteral("state/Veltrop/windows.json"));
}

void WindowStatesTest::decode_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    // A column of this type compiles only because the type is declared as a metatype at the top.
    QTest::addColumn<WindowStates>("expected");

    const QByteArray a = "\"11111111-2222-3333-4444-555555555555\":";
    const QByteArray good = "{\"x\":10,\"y\":-20.5,\"width\":320,\"height\":180,\"pinned\":false,\"open\":true}";
    // The hand-resize flag and the stack place are left at their defaults, so the rows that expect
    // this value also show that an entry lacking those members is still accepted.
    const WindowStates justA{{kA, WindowState{{10, -20.5, 320, 180}, false, true}}};

    QTest::newRow("one entry") << "{\"windows\":{" + a + good + "}}" << true << justA;
    QTest::newRow("braced lower-case id")
        << "{\"windows\":{\"{11111111-2222-3333-4444-555555555555}\":" + good + "}}" << true << justA;
    QTest::newRow("empty") << QByteArray("{\"windows\":{}}") << true << WindowStates{};
    QTest::newRow("unknown members ignored") << "{\"version\":3,\"windows\":{" + a
                                                    + "{\"x\":10,\"y\":-20.5,\"width\":320,\"height\":180,"
                                                      "\"pinned\":false,\"open\":true,\"screen\":\"HDMI-1\"}}}"
                                             << true << justA;
    // Each bad entry is skipped; the good one beside it stays.
    const auto beside = [&](const QByteArray &bad) {
        // The bad entry goes under kB's id, and the expected map holds kA alone. These rows expect
        // a readable file: one bad entry must not cost the user the other windows.
        return "{\"windows\":{" + a + good + ",\"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE\":" + bad + "}}";
    };
    // Unlike the stack place, the open member is required; without it the whole entry goes.
    QTest::newRow("missing open") << beside("{\"x\":1,\"y\":1,\"width\":320,\"height\":180,\"pinned\":true}") << true
                                  << justA;
    QTest::newRow("pinned as text") << beside(
        "{\"x\":1,\"y\":1,\"width\":320,\"height\":180,\"pinned\":\"yes\",\"open\":true}")
                                    << true << justA;
    QTest::newRow("zero width") << beside("{\"x\":1,\"y\":1,\"width\":0,\"height\":180,\"pinned\":true,\"open\":true}")
                                << true << justA;
    // 1e300 is a valid JSON number and a finite double, so parsing alone does not stop it; the
    // decoder has to check the range too.
    QTest::newRow("absurd x") << beside(
        "{\"x\":1e300,\"y\":1,\"width\":320,\"height\":180,\"pinned\":true,\"open\":true}")
                              << true << justA;
    QTest::newRow("huge height") << beside(
        "{\"x\":1,\"y\":1,\"width\":320,\"height\":1e9,\"pinned\":true,\"open\":true}")
                                 << true << justA;
    QTest::newRow("entry not an object") << beside("[1,2,3,4]") << true << justA;
    // The place in the stack is optional; a bad one is dropped, not the entry.
    WindowStates stackedA = justA;
    // Only the copy gets a place; justA must stay without one for the rows below, which expect a
    // bad place to be dropped.
    stackedA[kA].stack = 2;
    QTest::newRow("stack kept") << "{\"windows\":{" + a
                                       + "{\"x\":10,\"y\":-20.5,\"width\":320,\"height\":180,"
                                         "\"pinned\":false,\"open\":true,\"stack\":2}}}"
                                << true << stackedA;
    // Places count from 0 at the back, so -1 can't be one.
    QTest::newRow("negative stack dropped") << "{\"windows\":{" + a
                                                   + "{\"x\":10,\"y\":-20.5,\"width\":320,\"height\":180,"
                                                     "\"pinned\":false,\"open\":true,\"stack\":-1}}}"
                                            << true << justA;
    QTest::newRow("stack as text dropped") << "{\"windows\":{" + a
                                                  + "{\"x\":10,\"y\":-20.5,\"width\":320,\"height\":180,"
                                                    "\"pinned\":false,\"open\":true,\"stack\":\"top\"}}}"
                                           << true << justA;
    // Readable but empty: a file whose entries were all skipped differs from one that could not be
    // read.
    QTest::newRow("id not a UUID") << "{\"windows\":{\"note-1\":" + good + "}}" << true << WindowStates{};

    // From here on the file as a whole is refused, and decode() gives no value instead of an empty
    // map. The difference matters to the store, which keeps an unreadable file aside, as
    // unreadableFileIsKeptAside() checks.
    QTest::newRow("not JSON") << QByteArray("{\"windows\":") << false << WindowStates{};
    QTest::newRow("an array") << QByteArray("[]") << false << WindowStates{};
    QTest::newRow("no windows member") << QByteArray("{\"frames\":{}}") << false << WindowStates{};
    QTest::newRow("windows not an object") << QByteArray("{\"windows\":[]}") << false << WindowStates{};
}

void WindowStatesTest::decode()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QFETCH(WindowStates, expected);
    const std::optional<WindowStates> got = windowsfile::decode(json);
    QCOMPARE(got.has_value(), readable);
    // For the unreadable rows there is nothing to compare; reading an empty optional would be
    // undefined behaviour.
    if (got)
        QCOMPARE(*got, expected);
}

void WindowStatesTest::encodeReadsBack()
{
    // Chosen to cover what a round trip could lose: a negative and fractional x, a closed window,
    // an unpinned one, and one entry with a stack place beside one without.
    const WindowStates states{{kA, WindowState{{-1920.5, 33, 320, 700}, true, false}},
                              {kB, WindowState{{0, 0, 400, 180}, false, true, false, 4}}};
    const QByteArray bytes = windowsfile::encode(states);
    QCOMPARE(windowsfile::decode(bytes), std::optional(states));
    // Ids as the notes file writes them.
    QVERIFY(bytes.contains("\"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE\""));
}

void WindowStatesTest::framesPinsAndClosedWindowsSurviveARestart()
{
    NoteStore store{QString()};
    const Note moved = store.createNote();
    const Note unpinned = store.createNote();
    const Note closed = store.createNote();
    const geo::Rect movedFrame = placeOnScreen(40, 60, 400, 250);
    geo::Rect unpinnedFrame;
    {
        // The inner block is the first run; its closing brace ends the session before the second
        // one reads the file.
        Session first(&store, m_path);
        first.manager.openAllExistingNotes();
        QCOMPARE(first.manager.openNoteIDs().size(), 3);
        first.window(moved.id)->setFrame(movedFrame);
        // The window starts out pinned, so one toggle unpins it. The pin is the part most easily
        // lost, as a new window would be pinned again.
        first.manager.controller(unpinned.id)->togglePin();
        unpinnedFrame = first.window(unpinned.id)->frame();
        first.manager.close(closed.id);
        // No event loop has run since the changes, so the delayed save is still waiting and the
        // spy below can't miss its signal.
        QVERIFY(first.states.hasPendingSave());
        QSignalSpy saved(&first.states, &WindowStateStore::saved);
        QVERIFY(saved.wait(3000)); // the delayed save, on its own
    }
    QVERIFY(QFile::exists(m_path));

    Session second(&store, m_path);
    second.manager.openAllExistingNotes();
    // Three notes exist, but the one closed in the first run is not opened with the others.
    QCOMPARE(second.manager.openNoteIDs().size(), 2);
    QVERIFY(!second.manager.controller(closed.id));
    QCOMPARE(second.window(moved.id)->frame(), movedFrame);
    QVERIFY(second.manager.controller(moved.id)->isPinned());
    QCOMPARE(second.window(unpinned.id)->frame(), unpinnedFrame);
    QVERIFY(!second.manager.controller(unpinned.id)->isPinned());
    // Being unpinned has to reach the real window too, not just the controller's flag.
    QVERIFY(!second.window(unpinned.id)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // The closed note opens again where it was.
    const geo::Rect closedFrame = second.states.state(closed.id)->frame;
    // The expected frame is read before this call, because opening the window may write to the
    // same entry.
    second.manager.open(store.note(closed.id).value(), std::nullopt);
    QCOMPARE(second.window(closed.id)->frame(), closedFrame);
    // Opening turns the entry back to open, so the note would come up by itself at the next start.
    QVERIFY(second.states.state(closed.id)->open);
}

// The order the windows are shown in at start (each raised as it shows),
// back to front.
class ShowOrder : public QObject
{
public:
    // These pointers are not owned and are only compared with live windows, so the list must be
    // used while the session that made them exists.
    QList<QWidget *> shown;
    // Installed on the application object, it sees the events of every object in the main thread,
    // before they reach their receivers.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Child widgets get Show events as well; the cast leaves just the note windows themselves.
        if (event->type() == QEvent::Show)
            if (auto *w = qobject_cast<NoteWindow *>(watched))
                shown.append(w);
        // False lets the event go on to its receiver; true would swallow it and the windows would
        // not be shown properly.
        return false;
    }
};

// The windows come back stacked as they were left (the last shown is in
// front), whatever order the notes have in the file; notes the stacking
// never saw go behind them.
void WindowStatesTest::stackingSurvivesARestart_data()
{
    QTest::addColumn<QList<int>>("raised"); // indexes into the notes, back to front
    QTest::addColumn<bool>("withNewNote");
    // The note listed first is raised first and so ends up at the back: with {2, 1, 0} note 0 is
    // in front.
    QTest::newRow("oldest at the back") << QList<int>{2, 1, 0} << false;
    QTest::newRow("file order") << QList<int>{0, 1, 2} << false;
    QTest::newRow("mixed") << QList<int>{1, 2, 0} << false;
    QTest::newRow("a note from elsewhere goes behind") << QList<int>{2, 0, 1} << true;
}

void WindowStatesTest::stackingSurvivesARestart()
{
    QFETCH(QList<int>, raised);
    QFETCH(bool, withNewNote);
    NoteStore store{QString()};
    QList<QUuid> ids;
    for (int i = 0; i < 3; ++i)
        ids.append(store.createNote().id);
    QList<QUuid> expected;
    {
        Session first(&store, m_path);
        first.manager.openAllExistingNotes();
        QCOMPARE(first.manager.openNoteIDs().size(), 3);
        QList<QWidget *> windows;
        for (int i : raised) {
            // Each raise puts that window in front of those raised before, so going through the
            // row in order builds the wanted stack. The ids are collected in the same order as the
            // expected result.
            first.shared.stacking.noteRaised(first.window(ids.at(i)));
            windows.append(first.window(ids.at(i)));
            expected.append(ids.at(i));
        }
        // Checks the live stacking first, so that a failure at the end points to saving or
        // restoring.
        QCOMPARE(first.shared.stacking.backToFront(windows), windows);
        // Must run while the windows are still open, since their places in the stack are written
        // here.
        first.manager.windowMemory()->prepareToQuit();
    }
    if (withNewNote) {
        // Arrived from another machine: no window state here at all.
        expected.prepend(store.createNote().id);
    }

    ShowOrder order;
    // In place before the windows open and removed right after, so just the showing at start is
    // recorded.
    qApp->installEventFilter(&order);
    Session second(&store, m_path);
    second.manager.openAllExistingNotes();
    qApp->removeEventFilter(&order);
    QList<QUuid> shown;
    for (QWidget *w : std::as_const(order.shown)) {
        // Turns each recorded window back into its note's id, as the windows of the second run are
        // new objects and can't be compared with those of the first.
        for (const QUuid &id : second.manager.openNoteIDs()) {
            if (second.window(id) == w)
                shown.append(id);
        }
    }
    QCOMPARE(shown, expected);
}

void WindowStatesTest::recordingAFrameKeepsThePlaceInTheStack()
{
    WindowStateStore states{QString()};
    states.record(kA, WindowState{{0, 0, 320, 180}, true, true});
    states.record(kB, WindowState{{10, 0, 320, 180}, true, true});
    // The list runs from back to front and the index becomes the place: kB gets 0, kA gets 1.
    states.recordStacking({kB, kA});
    QCOMPARE(states.state(kA)->stack, 1);
    QCOMPARE(states.state(kB)->stack, 0);
    // A move or a pin says nothing of the stacking.
    states.record(kA, WindowState{{50, 60, 320, 180}, false, true});
    // The state just recorded carried no place, so the store has to keep the one it had instead of
    // taking the new state whole.
    QCOMPARE(states.state(kA)->stack, 1);
    QCOMPARE(states.state(kA)->frame, (geo::Rect{50, 60, 320, 180}));
    states.recordClosed(kB);
    // Closing keeps the place as well, next to the frame.
    QCOMPARE(states.state(kB)->stack, 0);
}

void WindowStatesTest::placesDoNotDependOnThePrimaryScreen_data()
{
    QTest::addColumn<double>("heightThen");
    QTest::addColumn<double>("heightNow");
    QTest::addColumn<QRectF>("leftAt"); // on the desktop, as the window system has it
    QTest::newRow("same screen") << 900.0 << 900.0 << QRectF(100, 100, 320, 180);
    // A worked case: the top is at 40 and the height is 180, so with a primary screen 1200 high
    // the frame's y is 1200 - 40 - 180 = 980. On a screen 900 high the same spot is y 680. Had 980
    // been stored, the window would come back with its top at 900 - 980 - 180 = -260.
    QTest::newRow("smaller primary screen") << 1200.0 << 900.0 << QRectF(100, 40, 320, 180);
    QTest::newRow("taller primary screen") << 768.0 << 1440.0 << QRectF(1500, 600, 400, 260);
    // A negative desktop y lies above the top of the primary screen, and it has to survive the
    // conversion both ways.
    QTest::newRow("note on a monitor above the primary") << 1080.0 << 900.0 << QRectF(200, -700, 320, 180);
}

void WindowStatesTest::placesDoNotDependOnThePrimaryScreen()
{
    QFETCH(double, heightThen);
    QFETCH(double, heightNow);
    QFETCH(QRectF, leftAt);
    const QUuid id = kA;
    {
        // The store asks this function for the primary screen's height, which lets one test play
        // two differently sized screens without having either.
        WindowStateStore then(m_path, [heightThen] { return heightThen; });
        then.record(id, WindowState{geo::fromQt(leftAt, heightThen), true, true});
        QSignalSpy saved(&then, &WindowStateStore::saved);
        then.flush();
        // flush() saves before it returns, so the signal is already counted without running an
        // event loop.
        QCOMPARE(saved.size(), 1);
    }
    WindowStateStore now(m_path, [heightNow] { return heightNow; });
    const std::optional<WindowState> restored = now.state(id);
    QVERIFY(restored);
    // The app's y differs between the two runs; the desktop position is what has to stay the same.
    QCOMPARE(geo::toQt(restored->frame, heightNow), leftAt);
}

void WindowStatesTest::fileOfTheOlderFormIsConvertedOnce()
{
    NoteStore store{QString()};
    const Note note = store.createNote();
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Today's file on this screen: bottom-left origin on the primary screen.
    const geo::Rect frame = placeOnScreen(30, 40, 360, 220);
    const QByteArray older = legacyFile(note.id, frame);
    writeAll(m_path, older);
    {
        Session session(&store, m_path);
        session.manager.openAllExistingNotes();
        // The older y is read with the current primary height, which is the one the frame was made
        // with, so the window lands exactly there.
        QCOMPARE(session.window(note.id)->frame(), frame);
        // Written back in the current form without waiting for a change.
        QSignalSpy saved(&session.states, &WindowStateStore::saved);
        // Nothing was moved, so it is reading the older form that must have left a save pending.
        QVERIFY(saved.wait(3000));
    }
    const QByteArray converted = readAll(m_path);
    // Starts as true so that the check below passes only if decode() itself sets it to false.
    bool legacy = true;
    const auto decoded = windowsfile::decode(converted, &legacy);
    QVERIFY(decoded);
    QVERIFY(!legacy);
    QCOMPARE(decoded->value(note.id).frame, windowsfile::toDesktop(frame, primaryHeight()));
    // Read again (converted once only): the window is where it was.
    Session again(&store, m_path);
    again.manager.openAllExistingNotes();
    QCOMPARE(again.window(note.id)->frame(), frame);
    // A pending save here would mean that the file was taken for the older form again, or that
    // opening the window had changed its frame.
    QVERIFY(!again.states.hasPendingSave());
}

void WindowStatesTest::restoredSizesAreHeldToTheScreen_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("widthCapped");
    QTest::addColumn<bool>("heightCapped");
    QTest::newRow("absurd both ways") << 999999.0 << 999999.0 << true << true;
    QTest::newRow("absurd width") << 999999.0 << 300.0 << true << false;
    QTest::newRow("absurd height") << 400.0 << 999999.0 << false << true;
    // Takes for granted that the screen running the test is narrower than 5000; the ordinary row
    // needs one larger than 400 by 300.
    QTest::newRow("a little larger than the screen") << 5000.0 << 200.0 << true << false;
    QTest::newRow("ordinary") << 400.0 << 300.0 << false << false;
}

void WindowStatesTest::restoredSizesAreHeldToTheScreen()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, widthCapped);
    QFETCH(bool, heightCapped);
    NoteStore store{QString()};
    const Note note = store.createNote();
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const geo::Rect visible = screens::mainVisibleFrame().value();
    // The frame starts 10 in from the left and bottom edges, so cutting the size is not enough: a
    // window as wide as the screen must also move back by 10 to be whole.
    writeAll(m_path, windowsfile::encode({{note.id, entryFor({visible.x + 10, visible.y + 10, width, height})}}));

    Session session(&store, m_path);
    session.manager.openAllExistingNotes();
    const geo::Rect frame = session.window(note.id)->frame();
    QCOMPARE(frame.width, widthCapped ? visible.width : width);
    QCOMPARE(frame.height, heightCapped ? visible.height : height);
    // Whole on the screen.
    QVERIFY(frame.minX() >= visible.minX() && frame.maxX() <= visible.maxX());
    QVERIFY(frame.minY() >= visible.minY() && frame.maxY() <= visible.maxY());
}

void WindowStatesTest::rememberedHeightAndTheContent_data()
{
    QTest::addColumn<bool>("olderForm");
    QTest::addColumn<double>("remembered");
    QTest::addColumn<bool>("byHand");
    QTest::addColumn<double>("content");
    // Where the window follows its text, this is the text's height plus 108: 400 gives 508, 100
    // gives 208. A row that expects the remembered height is one where the window must not follow.
    QTest::addColumn<double>("expected");
    // A window the user made shorter than its text stays so, as it did before
    // the restart; one that fitted its text goes on fitting it.
    QTest::newRow("made shorter by hand: kept") << false << 250.0 << true << 400.0 << 250.0;
    QTest::newRow("fitted its text: still fits") << false << 508.0 << false << 400.0 << 508.0;
    QTest::newRow("taller than its text: fitted") << false << 400.0 << false << 100.0 << 208.0;
    // A text of 140 needs 248, which is less than the remembered 250. The window is no longer
    // shorter than its text, so the hand-made height gives way and it shrinks to 248.
    QTest::newRow("by hand, text grew past it elsewhere: fitted") << false << 250.0 << true << 140.0 << 248.0;
    QTest::newRow("fitted, text grows: follows") << false << 250.0 << false << 400.0 << 508.0;
    QTest::newRow("least size, text grows: follows") << false << 180.0 << false << 400.0 << 508.0;
    // Files written before the flag was kept.
    QTest::newRow("older file, least size: follows") << true << 180.0 << false << 400.0 << 508.0;
    // An older file can't say whether the height was chosen by hand, so the height itself decides:
    // 250 is above the least size of 180 and counts as chosen, so a text needing 508 does not
    // stretch it.
    QTest::newRow("older file, taller than least: kept") << true << 250.0 << false << 400.0 << 250.0;
}

void WindowStatesTest::rememberedHeightAndTheContent()
{
    QFETCH(bool, olderForm);
    QFETCH(double, remembered);
    QFETCH(bool, byHand);
    QFETCH(double, content);
    QFETCH(double, expected);
    NoteStore store{QString()};
    const Note note = store.createNote();
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Near the top: growing downward stays on the screen.
    const geo::Rect frame = placeOnScreen(20, screens::mainVisibleFrame()->height - 20 - remembered, 340, remembered);
    writeAll(m_path, olderForm ? legacyFile(note.id, frame)
                               : windowsfile::encode({{note.id, entryFor(frame, true, true, byHand)}}));

    Session session(&store, m_path);
    session.manager.openAllExistingNotes();
    // Until the page reports its text, the window has exactly the remembered frame; the fitting
    // starts with the next call.
    QCOMPARE(session.window(note.id)->frame(), frame);
    session.manager.controller(note.id)->resizeToFit(content); // the page reports its text's height
    QCOMPARE(session.window(note.id)->frame().height, expected);
    // The top edge stays put and the bottom edge moves: growing from 250 to 508 lowers y by 258.
    QCOMPARE(session.window(note.id)->frame().maxY(), frame.maxY());
    QCOMPARE(session.window(note.id)->frame().width, 340.0);
}

void WindowStatesTest::everyWindowClosedStaysClosedUntilAskedFor()
{
    // Declared before the store, because the clock is given its address and reads the time from it
    // as the test moves it on.
    double now = 100;
    NoteStore store(QString(), std::make_unique<ManualClock>(&now));
    const Note older = store.createNote();
    now = 200;
    const Note newer = store.createNote();
    now = 300;
    // Editing at 300 makes the note created first the most recently edited, so the last check can
    // tell edit time from creation time.
    store.update(older.id, QStringLiteral("edited last"));
    {
        Session first(&store, m_path);
        first.manager.openAllExistingNotes();
        first.manager.close(older.id);
        first.manager.close(newer.id);
        // Writes the closed state at once, without waiting for the delayed save.
        first.states.flush();
    }
    // Every window closed: they stay so (and no welcome note comes); asked
    // for again (a second launch), the most recently edited note opens.
    Session second(&store, m_path);
    second.manager.openAllExistingNotes();
    QVERIFY(second.manager.openNoteIDs().isEmpty());
    // Still the two notes made above, so starting with no open window did not create another.
    QCOMPARE(store.notes().size(), 2);
    second.manager.reopenMostRecentNote();
    QCOMPARE(second.manager.openNoteIDs(), QList<QUuid>{older.id});
}

void WindowStatesTest::quittingKeepsWindowsRememberedAsOpen_data()
{
    QTest::addColumn<bool>("byQuitEvent");
    QTest::newRow("the app's own quit") << false;
    // What the platform sends (a session ending, the system's quit) before
    // Qt closes every window.
    QTest::newRow("the application's Quit event") << true;
}

void WindowStatesTest::quittingKeepsWindowsRememberedAsOpen()
{
    QFETCH(bool, byQuitEvent);
    NoteStore store{QString()};
    const Note note = store.createNote();
    Session session(&store, m_path);
    session.manager.openAllExistingNotes();
    const geo::Rect frame = placeOnScreen(10, 20, 360, 200);
    session.window(note.id)->setFrame(frame);
    // The move must be waiting to be saved, so that the check after quitting proves that it was
    // written then.
    QVERIFY(session.states.hasPendingSave());

    // Quitting closes every window; what is written is the layout before that.
    if (byQuitEvent) {
        QEvent quit(QEvent::Quit);
        // The filter is called directly, since a real Quit event would end the test program. It
        // goes through QObject, where eventFilter() is public. The result must be false, or the
        // application would never get the event and the quit would stop there.
        QVERIFY(!static_cast<QObject &>(*session.manager.windowMemory()).eventFilter(qApp, &quit));
    } else {
        session.manager.windowMemory()->prepareToQuit();
    }
    // Preparing to quit writes at once instead of leaving it to a timer, which might not fire any
    // more.
    QVERIFY(!session.states.hasPendingSave());
    // At any other time closing a window marks the note as closed. After the preparation it must
    // not, or the next start would show no windows.
    session.window(note.id)->close();
    QVERIFY(!session.manager.controller(note.id));
    // Gives a wrongly recorded close the chance to reach the file, where the comparison below
    // would find it.
    session.states.flush();
    const auto stored = windowsfile::decode(readAll(m_path));
    QVERIFY(stored);
    // Its place in the stack (the only window: at the back) is written at quit too.
    WindowState expected = entryFor(frame);
    expected.stack = 0;
    // Compares the whole entry, so it also proves that the window is stored as open.
    QCOMPARE(stored->value(note.id), expected);
}

void WindowStatesTest::staleEntriesAreDroppedAtTheNextWrite()
{
    NoteStore store{QString()};
    const Note kept = store.createNote();
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const WindowState somewhere{{10, 10, 320, 180}, true, false};
    // The kept note's window opens and moves, so there is a next write.
    const WindowState open{{10, 10, 320, 180}, true, true};
    // kA belongs to no note in this store, neither a present one nor a deleted one, which is what
    // makes its entry stale.
    writeAll(m_path, windowsfile::encode({{kA, somewhere}, {kept.id, open}}));

    Session session(&store, m_path);
    QVERIFY(session.states.state(kA)); // read, not yet dropped
    session.manager.openAllExistingNotes();
    session.window(kept.id)->setFrame(placeOnScreen(40, 50, 320, 180));
    // The move may be recorded only once events have been handled, so the check is repeated until
    // it holds.
    QTRY_VERIFY(session.states.hasPendingSave());
    session.states.flush();
    const auto stored = windowsfile::decode(readAll(m_path));
    QVERIFY(stored);
    QCOMPARE(stored->keys(), QList<QUuid>{kept.id});
}

void WindowStatesTest::unreadableFileIsKeptAside()
{
    NoteStore store{QString()};
    store.createNote();
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const QByteArray garbage = "{\"windows\": {\"cut off";
    writeAll(m_path, garbage);

    Session session(&store, m_path);
    // An unreadable file counts as having no entries; the session starts anyway.
    QVERIFY(session.states.states().isEmpty());
    session.manager.openAllExistingNotes();
    // A note without an entry still gets a window, so losing the file loses places but hides no
    // notes.
    QCOMPARE(session.manager.openNoteIDs().size(), 1);
    session.states.flush();

    // A readable file now stands at the usual path, while the damaged one lives on under another
    // name.
    QVERIFY(windowsfile::decode(readAll(m_path)));
    const QStringList aside = QFileInfo(m_path).dir().entryList({QStringLiteral("windows.json.unreadable-*")});
    QCOMPARE(aside.size(), 1);
    // Byte for byte the same, so whatever can still be saved from it is there.
    QCOMPARE(readAll(QFileInfo(m_path).dir().filePath(aside.first())), garbage);
}

void WindowStatesTest::missingFileIsNoError()
{
    NoteStore store{QString()};
    store.createNote();
    store.createNote();
    Session session(&store, m_path);
    QVERIFY(session.states.states().isEmpty());
    session.manager.openAllExistingNotes();
    QCOMPARE(session.manager.openNoteIDs().size(), 2);
    session.states.flush();
    // Both windows have entries although none was moved: opening a note is enough to have it
    // remembered.
    QCOMPARE(windowsfile::decode(readAll(m_path))->size(), 2);
    QVERIFY(QFileInfo(m_path).dir().entryList({QStringLiteral("*.unreadable-*")}).isEmpty());
}

void WindowStatesTest::rememberedFrameOffEveryScreenComesBack()
{
    NoteStore store{QString()};
    const Note note = store.createNote();
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Far to the right and, as y grows upward, far below the screen.
    writeAll(m_path, windowsfile::encode({{note.id, entryFor({50000, -40000, 400, 300})}}));

    Session session(&store, m_path);
    session.manager.openAllExistingNotes();
    const geo::Rect visible = screens::mainVisibleFrame().value();
    const geo::Rect frame = session.window(note.id)->frame();
    // Brought in by the shortest way with its size unchanged: the right edge goes to the area's
    // right, the bottom edge to its bottom.
    QCOMPARE(frame, (geo::Rect{visible.maxX() - 400, visible.minY(), 400, 300}));
}

void WindowStatesTest::windowLeftOffScreenIsBroughtBack()
{
    NoteStore store{QString()};
    const Note note = store.createNote();
    Session session(&store, m_path);
    session.manager.openAllExistingNotes();
    const geo::Rect visible = screens::mainVisibleFrame().value();
    // Where a window stays when its monitor is unplugged.
    session.window(note.id)->setFrame({visible.maxX() + 500, visible.minY() + 100, 320, 180});
    // The screens change (here: a screen says its area changed).
    QScreen *screen = QGuiApplication::primaryScreen();
    // The signal is sent by hand with the unchanged geometry, so the test needs no real change of
    // monitors.
    emit screen->availableGeometryChanged(screen->availableGeometry());
    // Only x has to change: the window was 500 beyond the right edge, while its y was already fine
    // and is kept. The reaction may come later, hence the repeated check.
    QTRY_COMPARE(session.window(note.id)->frame(), (geo::Rect{visible.maxX() - 320, visible.minY() + 100, 320, 180}));
    // Remembered where it now is.
    QCOMPARE(session.states.state(note.id)->frame, session.window(note.id)->frame());
}

void WindowStatesTest::newNotesCascade()
{
    NoteStore store{QString()};
    Session session(&store, m_path);
    const Note first = store.createNote();
    session.manager.openNewNote(first);
    const Note second = store.createNote();
    session.manager.openNewNote(second);
    const Note third = store.createNote();
    session.manager.openNewNote(third);

    const geo::Rect a = session.window(first.id)->frame();
    const geo::Rect b = session.window(second.id)->frame();
    const geo::Rect c = session.window(third.id)->frame();
    const geo::Rect visible = screens::mainVisibleFrame().value();
    // With no other note window open, the first new note goes to the centre.
    QCOMPARE(a, newnote::centredOn(visible));
    // Whole pixels: the centre may sit half a point off.
    QVERIFY(qAbs(b.x - a.x - 28) < 1 && qAbs(a.y - b.y - 28) < 1);
    // Each new window sits 28 to the right of and 28 below the one before; y grows upward, so the
    // later one has the smaller y.
    QVERIFY(qAbs(c.x - b.x - 28) < 1 && qAbs(b.y - c.y - 28) < 1);

    // The first moved away: its place is free again for the next.
    session.window(first.id)->setFrame(placeOnScreen(0, 0, 320, 180));
    const Note fourth = store.createNote();
    session.manager.openNewNote(fourth);
    // The second and third windows still hold their places, so the fourth returns to the centre
    // instead of going a step beyond the third.
    QVERIFY(qAbs(session.window(fourth.id)->frame().x - a.x) < 1);

    // Beside a note from its toolbar: moved on as well when that place is taken.
    NoteWindowController *source = session.manager.controller(second.id);
    source->createNoteBeside();
    // A note just created comes first in the store, so the id has to be read before the next one
    // is made.
    const QUuid besideId = store.notes().first().id;
    const geo::Rect beside = session.window(besideId)->frame();
    source->createNoteBeside();
    const geo::Rect next = session.window(store.notes().first().id)->frame();
    // The usual step is 28 to the right; a window held at the left edge of the screen is allowed
    // as well. In both cases the two new windows must not cover each other exactly.
    QVERIFY(qAbs(next.x - beside.x - 28) < 1 || next.x == visible.minX());
    QVERIFY(!(next == beside));
}

void WindowStatesTest::noteRestoredFromDeletedComesBackAsItWas()
{
    NoteStore store{QString()};
    const Note kept = store.createNote();
    const Note gone = store.createNote();
    Session session(&store, m_path);
    session.manager.openAllExistingNotes();
    const geo::Rect frame = placeOnScreen(60, 70, 380, 220);
    session.window(gone.id)->setFrame(frame);
    session.manager.controller(gone.id)->togglePin();
    // The note is deleted while its window is still open and the window closes afterwards, so the
    // close is recorded for a note that is no longer among the present ones.
    store.deleteNote(gone.id);
    session.manager.close(gone.id);
    // A write is when stale entries are dropped, so this is the moment at which the deleted note's
    // entry could be lost.
    session.states.flush();
    // Its window is remembered while the note can be restored.
    QVERIFY(windowsfile::decode(readAll(m_path))->contains(gone.id));

    const std::optional<DeletedNote> entry = store.deletedNotes()->take(gone.id);
    // The first half guards the second: without an entry there is nothing to restore, and the test
    // fails here.
    QVERIFY(entry && store.restoreNote(*entry));
    session.manager.openRestored(entry->note, kept.id);
    QCOMPARE(session.window(gone.id)->frame(), frame);
    // It was unpinned before the deletion, so being unpinned now shows that the old state was used
    // and not that of a new window.
    QVERIFY(!session.manager.controller(gone.id)->isPinned());
}

void WindowStatesTest::growingNoteNearTheBottomStaysWhole()
{
    WindowsFixture f;
    NoteWindowController *c = f.openNew();
    const geo::Rect visible = screens::visibleFrameFor(c->window()).value();
    // The top edge is now at minY + 190, with just 10 of free space below the window.
    c->window()->setFrame({visible.x + 50, visible.minY() + 10, 320, 180});
    c->resizeToFit(300); // 300 + 108 high: 228 more than fits below
    const geo::Rect grown = c->window()->frame();
    QCOMPARE(grown.height, 408.0);
    // Keeping the top edge would put the bottom at 190 - 408 = 218 below the area, so the window
    // is pushed up until it rests on the area's bottom.
    QCOMPARE(grown.minY(), visible.minY());
    QCOMPARE(grown.x, visible.x + 50);

    // Grown to the whole usable height: the top edge stops at the area's top.
    c->resizeToFit(5000);
    const geo::Rect full = c->window()->frame();
    // The text would need 5108; the height stops at that of the usable area.
    QCOMPARE(full.height, visible.height);
    QCOMPARE(full.maxY(), visible.maxY());

    // Shrinking takes it back down towards where it was left (top edge at
    // minY + 190), as far as it stays whole: bottom edge on the area's.
    c->resizeToFit(100);
    QCOMPARE(c->window()->frame().height, 208.0);
    // With the top edge back at minY + 190, a height of 208 would reach 18 below the area, so the
    // bottom edge stays on the area's and the top ends at minY + 208.
    QCOMPARE(c->window()->frame().minY(), visible.minY());
    QCOMPARE(c->window()->frame().x, visible.x + 50);
}

// Creates the QApplication that real windows need. The moc file is included after it because a
// class with Q_OBJECT in a .cpp file needs its generated code in the same file.
QTEST_MAIN(WindowStatesTest)
#include "tst_WindowStates.moc"
