// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowsTestUtil.h"

#include "allnotes/AllNotesWindowController.h"
#include "editor/NoteSession.h"
#include "views/NativeNoteText.h"
#include "views/NoteView.h"
#include "windows/NoteWindow.h"
#include "windows/WelcomeNote.h"

#include "models/NotesFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// A notes file of two notes in a folder of its own, written whole as
// another program would.
struct NotesOnDisk
{
    QTemporaryDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in the order they
    // are declared.
    const QString path = dir.filePath(QStringLiteral("notes.json"));
    const Note a{QUuid::createUuid(), QStringLiteral("apples"), NoteColor::Default, 1, 1};
    const Note b{QUuid::createUuid(), QStringLiteral("bread"), NoteColor::Default, 2, 2};

    // Replaces the whole file with these notes, in the order given.
    // mergedNotesOpenAndDeletedOnesClose() relies on that order, comparing the store's list with
    // the one written. False means the file did not change, so callers wrap this in QVERIFY before
    // the store is told to read.
    bool write(const QList<Note> &notes) const
    {
        QSaveFile file(path);
        // QSaveFile writes to a temporary file and moves it over path only in commit(), so a
        // reader finds either the old notes or the new ones, never half a file. The && chain stops
        // at the first failure, and write() reports its own as -1.
        return file.open(QIODevice::WriteOnly) && file.write(*notesfile::encode(notes)) >= 0 && file.commit();
    }
};

} // namespace

class NoteWindowsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openTwiceMakesOneWindow();
    void windowTitleIsTheNotesWithoutDirectionOverrides_data();
    void windowTitleIsTheNotesWithoutDirectionOverrides();
    void aStoredChangeReachesItsNotesWindow_data();
    void aStoredChangeReachesItsNotesWindow();
    void openExistingWithFrameMovesIt();
    void closeForgetsWindowKeepsNote();
    void closeUnknownNoteChangesNothing();

    void openAllExistingNotesStacksThemOldestInFront();
    void openAllExistingNotesInBatches();
    void batchesSkipNotesOpenedOrDeletedMeanwhile();
    void longNotesOpenAfterTheOthersShow_data();
    void longNotesOpenAfterTheOthersShow();
    void closeAllStopsOpeningBatches();
    void firstLaunchWritesWelcomeNote();
    void welcomeText_data();
    void welcomeText();

    void reopenMostRecentNote_data();
    void reopenMostRecentNote();
    void reopenWithEmptyStoreCreatesNote();

    void selectNoteCascades_data();
    void selectNoteCascades();
    void selectOpenNoteLeavesItInPlace();
    void selectMissingNoteOnlyClosesPanel();

    void panelRequestsToggle_data();
    void panelRequestsToggle();
    void panelNearLeftEdge();
    void panelWithoutSourceIsCentred();

    void closeAllKeepsNotes();

    void mergedNotesOpenAndDeletedOnesClose();
    void mergeKeepsTheTextOfTheActiveNote_data();
    void mergeKeepsTheTextOfTheActiveNote();
    void chosenSwatchClicksThroughTheGivenSound();
    void openInBackgroundPlacesWithoutBringingForward();

private:
    // Assigning a new fixture in a test builds the new one before the old is destroyed, so
    // pointers taken from the old fixture must not be used past that line.
    std::unique_ptr<WindowsFixture> f;
};

// Qt Test calls this before every test function and again before each data row, so rows can't see
// each other's notes or windows.
void NoteWindowsTest::init()
{
    f = std::make_unique<WindowsFixture>();
}

// Runs after a failed test too. A failing QCOMPARE or QVERIFY returns from the test at once, so
// taking down windows belongs here and not at the end of a test.
void NoteWindowsTest::cleanup()
{
    f.reset();
}

// The second open() must find the first window by the note's id. The same controller pointer shows
// that it was not replaced, and the single entry in pages that no spare editor page was made on
// the way.
void NoteWindowsTest::openTwiceMakesOneWindow()
{
    const Note note = f->store.createNote();
    f->manager.open(note, std::nullopt);
    NoteWindowController *c = f->manager.controller(note.id);
    QVERIFY(c);
    f->manager.open(note, std::nullopt);
    QCOMPARE(f->manager.controller(note.id), c);
    QCOMPARE(f->manager.openNoteIDs().size(), 1);
    QCOMPARE(f->pages.size(), 1);
    QVERIFY(f->manager.hasVisibleWindow());
}

// Characters that force or embed a direction are dropped from the title, as they could make it
// read as something else: with U+202E in place, "report" followed by "gnp.exe" is displayed as
// "reportexe.png". The last row sets the limit: U+200F is a mere mark that right-to-left text
// needs for its punctuation, and it stays.
void NoteWindowsTest::windowTitleIsTheNotesWithoutDirectionOverrides_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << u"Groceries\n- milk"_s << u"Groceries"_s;
    QTest::newRow("right-to-left override") << u"report\u202Egnp.exe"_s << u"reportgnp.exe"_s;
    QTest::newRow("unclosed embedding and isolate") << u"\u202Bab\u2067cd"_s << u"abcd"_s;
    QTest::newRow("Hebrew keeps its marks")
        << u"\u05E9\u05DC\u05D5\u05DD\u200F!"_s << u"\u05E9\u05DC\u05D5\u05DD\u200F!"_s;
}

void NoteWindowsTest::windowTitleIsTheNotesWithoutDirectionOverrides()
{
    QFETCH(QString, content);
    QFETCH(QString, title);
    const Note note = f->store.createNote();
    f->manager.open(note, std::nullopt);
    // Set after opening too: the title follows the note's text.
    f->store.update(note.id, content);
    QCOMPARE(f->manager.controller(note.id)->window()->windowTitle(), title);
}

// An empty text or the default colour in a row means that this part is not changed, so "text" and
// "colour" each test one kind of update alone and "both" the two in succession.
void NoteWindowsTest::aStoredChangeReachesItsNotesWindow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("color");
    QTest::newRow("text") << u"Changed on the laptop"_s << int(NoteColor::Default);
    QTest::newRow("colour") << QString() << int(NoteColor::Rose);
    QTest::newRow("both") << u"Rosy now"_s << int(NoteColor::Rose);
}

// Two windows are open with different texts, so that a change sent to the wrong window, or to all
// of them, is noticed as well as one that gets lost.
void NoteWindowsTest::aStoredChangeReachesItsNotesWindow()
{
    QFETCH(QString, text);
    QFETCH(int, color);
    NoteWindowController *changed = f->openNew();
    NoteWindowController *other = f->openNew();
    f->store.update(changed->noteID(), u"Mine"_s);
    f->store.update(other->noteID(), u"Theirs"_s);

    if (!text.isEmpty())
        f->store.update(changed->noteID(), text);
    if (NoteColor(color) != NoteColor::Default)
        f->store.update(changed->noteID(), NoteColor(color));

    // A colour change alone must leave the text as it was, hence "Mine" for the row without a
    // text.
    QCOMPARE(changed->session()->text(), text.isEmpty() ? u"Mine"_s : text);
    QCOMPARE(changed->session()->color(), NoteColor(color));
    // The default colour is shown as no wash at all, not as a wash of some neutral colour, so
    // having a value is what tells the two apart.
    QCOMPARE(changed->noteView()->colorWash().has_value(), NoteColor(color) != NoteColor::Default);
    QCOMPARE(other->session()->text(), u"Theirs"_s);
    QCOMPARE(other->session()->color(), NoteColor::Default);
    QVERIFY(!other->noteView()->colorWash());
}

// A frame given for a note that is already open moves its window instead of being ignored. It is
// checked both in the manager's own coordinates and, through qtRect(), on the widget, so the two
// can't drift apart.
void NoteWindowsTest::openExistingWithFrameMovesIt()
{
    const Note note = f->store.createNote();
    f->manager.open(note, std::nullopt);
    const geo::Rect frame{40, 60, 400, 250};
    f->manager.open(note, frame);
    QCOMPARE(f->manager.frameFor(note.id), std::optional(frame));
    QCOMPARE(f->manager.controller(note.id)->window()->geometry(), qtRect(frame));

    // A new window opened at a frame goes there too.
    const Note other = f->store.createNote();
    const geo::Rect otherFrame{300, 100, 320, 180};
    f->manager.open(other, otherFrame);
    QCOMPARE(f->manager.frameFor(other.id), std::optional(otherFrame));
}

// Closing happens in two steps: the manager forgets the window at once, and the controller object
// itself is destroyed later from the event loop. The QPointer turns null when that is done. The
// note stays in the store throughout.
void NoteWindowsTest::closeForgetsWindowKeepsNote()
{
    const Note note = f->store.createNote();
    f->manager.open(note, std::nullopt);
    QPointer<NoteWindowController> c(f->manager.controller(note.id));
    f->manager.close(note.id);
    QVERIFY(!f->manager.controller(note.id));
    QVERIFY(!f->manager.frameFor(note.id));
    QVERIFY(!f->manager.hasVisibleWindow());
    QTRY_VERIFY(c.isNull());
    QVERIFY(f->store.note(note.id));

    // Opening again builds a fresh window.
    f->manager.open(note, std::nullopt);
    QVERIFY(f->manager.controller(note.id));
    // pages still counts the page of the closed window, so 2 means that a second one was made for
    // the reopened note.
    QCOMPARE(f->pages.size(), 2);
}

// An id without a window must be a harmless no-op: the open note keeps its window and its place,
// and asking for the controller of an unknown id gives null instead of making one.
void NoteWindowsTest::closeUnknownNoteChangesNothing()
{
    const Note note = f->store.createNote();
    f->manager.open(note, std::nullopt);
    const auto frame = f->manager.frameFor(note.id);
    f->manager.close(QUuid::createUuid());
    QCOMPARE(f->manager.openNoteIDs(), QList<QUuid>{note.id});
    QCOMPARE(f->manager.frameFor(note.id), frame);
    QVERIFY(!f->manager.controller(QUuid::createUuid()));
}

// The store lists the newest note first and windows are opened in that order, so the oldest opens
// last, ends up in front and takes the focus.
void NoteWindowsTest::openAllExistingNotesStacksThemOldestInFront()
{
    const Note oldest = f->store.createNote();
    const Note middle = f->store.createNote();
    const Note newest = f->store.createNote();
    QCOMPARE(f->store.notes().first().id, newest.id);

    f->manager.openAllExistingNotes();
    QCOMPARE(f->manager.openNoteIDs().size(), 3);
    QCOMPARE(f->store.notes().size(), 3); // no welcome note
    // Without remembered places they do not all open on one spot: each one
    // step right and down of the one opened before it.
    const QRect place = f->manager.controller(newest.id)->window()->geometry();
    QCOMPARE(f->manager.controller(middle.id)->window()->geometry(), place.translated(28, 28));
    QCOMPARE(f->manager.controller(oldest.id)->window()->geometry(), place.translated(56, 56));
    QTRY_COMPARE(QGuiApplication::focusWindow(), f->manager.controller(oldest.id)->window()->windowHandle());
}

// With five notes and a batch size of 2, the call itself opens made.at(4) and made.at(3) and
// leaves three waiting. existingNotesOpened must come once, after the last of them, and not once
// per batch.
void NoteWindowsTest::openAllExistingNotesInBatches()
{
    QList<Note> made;
    for (int i = 0; i < 5; ++i)
        made << f->store.createNote();
    const Note oldest = made.first();
    f->manager.setOpenBatchSize(2);
    QSignalSpy opened(&f->manager, &NoteWindows::existingNotesOpened);
    f->manager.openAllExistingNotes();
    // The first batch at once, newest first; the rest from the event loop.
    QCOMPARE(f->manager.openNoteIDs().size(), 2);
    QCOMPARE(opened.size(), 0);
    QVERIFY(f->manager.isOpeningExistingNotes());
    QVERIFY(f->manager.controller(made.at(4).id));
    QVERIFY(f->manager.controller(made.at(3).id));
    // QTRY_VERIFY runs the event loop while it waits, and this is what lets the remaining batches
    // open.
    QTRY_VERIFY(!f->manager.isOpeningExistingNotes());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(f->manager.openNoteIDs().size(), 5);
    QCOMPARE(f->store.notes().size(), 5); // no welcome note
    // Cascaded, newest first, across the batches too.
    const QRect place = f->manager.controller(made.last().id)->window()->geometry();
    for (int i = 0; i < made.size(); ++i) {
        // made runs oldest to newest, the reverse of the opening order. For i = 4, the newest,
        // this gives 5 - 1 - 4 = 0 steps; for i = 0 it gives 4, a window 112 pixels right and down
        // of the first.
        const int steps = int(made.size()) - 1 - i;
        QVERIFY(f->manager.controller(made.at(i).id)->window()->isVisible());
        QCOMPARE(f->manager.controller(made.at(i).id)->window()->geometry(), place.translated(28 * steps, 28 * steps));
    }
    // Only the last one opened, the oldest, takes the focus.
    QTRY_COMPARE(QGuiApplication::focusWindow(), f->manager.controller(oldest.id)->window()->windowHandle());
}

// The list of notes to open can go stale between batches, so each one has to be looked at again
// when its turn comes. With a batch size of 1 only made.at(3) opens at once, leaving the other
// three to be changed before their turn.
void NoteWindowsTest::batchesSkipNotesOpenedOrDeletedMeanwhile()
{
    QList<Note> made;
    for (int i = 0; i < 4; ++i)
        made << f->store.createNote();
    f->manager.setOpenBatchSize(1);
    f->manager.openAllExistingNotes();
    QCOMPARE(f->manager.openNoteIDs().size(), 1);
    // Before its turn one note is opened by the user, another deleted.
    f->manager.open(made.at(1), geo::Rect{30, 40, 320, 200});
    NoteWindowController *byUser = f->manager.controller(made.at(1).id);
    f->store.deleteNote(made.at(2).id);
    QTRY_VERIFY(!f->manager.isOpeningExistingNotes());
    // The same controller at the same frame: the later batch neither built a second window for
    // this note nor moved the one the user had placed.
    QCOMPARE(f->manager.controller(made.at(1).id), byUser);
    QCOMPARE(f->manager.frameFor(made.at(1).id), std::optional(geo::Rect{30, 40, 320, 200}));
    QVERIFY(!f->manager.controller(made.at(2).id));
    QVERIFY(f->manager.controller(made.at(0).id));
    // made.at(3) from the first batch, made.at(1) opened by hand and made.at(0) from a later
    // batch; the deleted made.at(2) is absent.
    QCOMPARE(f->manager.openNoteIDs().size(), 3);
    QCOMPARE(f->pages.size(), 3);
}

// A note too long to read as Markdown takes seconds to make ready: every
// other note is made and shows its text first, whichever place the long one
// has in the stack, and the note in front still takes the keyboard.
void NoteWindowsTest::longNotesOpenAfterTheOthersShow_data()
{
    QTest::addColumn<int>("longAt"); // its place from the front: 0 the oldest … 2 the newest
    QTest::newRow("in front") << 0;
    QTest::newRow("in the middle") << 1;
    QTest::newRow("at the back") << 2;
}

void NoteWindowsTest::longNotesOpenAfterTheOthersShow()
{
    QFETCH(int, longAt);
    QList<Note> made;
    for (int i = 0; i < 3; ++i)
        made << f->store.createNote();
    const QUuid longID = made.at(longAt).id;
    // "long " has 5 characters. The division rounds down, so one repeat more gives a text that is
    // longer than the limit whatever its value: a limit of 12 would give 3 repeats, 15 characters.
    f->store.update(longID, QStringLiteral("long ").repeated(NativeNoteText::kPlainTextLength / 5 + 1));
    QSignalSpy opened(&f->manager, &NoteWindows::existingNotesOpened);
    f->manager.openAllExistingNotes();
    // Both short notes are there as soon as the call returns; the long one is still held back.
    QCOMPARE(f->manager.openNoteIDs().size(), 2);
    QVERIFY(!f->manager.controller(longID));
    // Their pages show the text; then the long note is made.
    QVERIFY(f->manager.isOpeningExistingNotes());
    // Watches the frontmost of the short notes: made.at(0), or made.at(1) when the long note has
    // the first place itself.
    QSignalSpy shown(f->manager.controller(made.at(longAt == 0 ? 1 : 0).id), &NoteWindowController::textOnScreen);
    // The test pages do nothing by themselves, so the test plays their part: loaded, then
    // reporting their content. The short notes are empty, so reporting an empty text changes
    // nothing in the store.
    for (FakeEditorPage *page : std::as_const(f->pages)) {
        page->finishLoad();
        page->reportContent(QString());
    }
    QTRY_VERIFY(f->manager.controller(longID));
    // By the time the long note has its controller, the short one must already have announced its
    // text on screen, and only once.
    QCOMPARE(shown.size(), 1);
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(f->manager.openNoteIDs().size(), 3);
}

// One of four notes is open and three are waiting when closeAll() comes. It has to cancel the
// waiting ones as well as close what is open, or windows would appear again during quitting.
void NoteWindowsTest::closeAllStopsOpeningBatches()
{
    for (int i = 0; i < 4; ++i)
        f->store.createNote();
    f->manager.setOpenBatchSize(1);
    f->manager.openAllExistingNotes();
    f->manager.closeAll();
    QVERIFY(!f->manager.isOpeningExistingNotes());
    // Nothing opens after quitting began, not even the most recent note.
    QTest::qWait(50);
    // The wait above runs the event loop, giving a batch that was still scheduled the chance to
    // show itself here.
    QVERIFY(f->manager.openNoteIDs().isEmpty());
}

// The path lies in a new, empty folder, so the store starts without a file and without notes.
// Opening all notes then has to create the welcome note, show it and save it.
void NoteWindowsTest::firstLaunchWritesWelcomeNote()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("notes.json"));
    f = std::make_unique<WindowsFixture>(path);
    // Attached before the notes are opened, so no save can go by unseen.
    QSignalSpy saved(&f->store, &NoteStore::saved);

    f->manager.openAllExistingNotes();
    QCOMPARE(f->store.notes().size(), 1);
    const Note greeting = f->store.notes().first();
    QCOMPARE(greeting.content, welcome::text());
    // The title comes from the first line of the text without its Markdown heading mark, "# ".
    QCOMPARE(greeting.title(), QStringLiteral("Welcome to Veltrop"));
    QCOMPARE(f->manager.openNoteIDs(), QList<QUuid>{greeting.id});

    // wait() counts only signals sent while it is waiting, so this also relies on the save coming
    // later from the event loop and not from within openAllExistingNotes().
    QVERIFY(saved.wait(3000));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Read with Qt's JSON classes and not with the program's own decoder, so an error made alike
    // in writing and reading can't hide.
    const QJsonArray stored = QJsonDocument::fromJson(file.readAll()).array();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().toObject().value(QStringLiteral("content")).toString(), welcome::text());
}

// The expected texts are spelled out in full instead of being put together from the program's own
// pieces, so any change of wording has to be made here too. The platform travels as an int, which
// Qt Test can store in a column without registering the enum.
void NoteWindowsTest::welcomeText_data()
{
    QTest::addColumn<int>("platform");
    QTest::addColumn<QString>("expected");

    // Starts with the blank line that separates it from the shortcuts and ends without a newline,
    // as welcomeText() demands.
    const QString tail = QStringLiteral("\n\n## Tips\n\n"
                                        "- Hover over a note to reveal the toolbar and color picker\n"
                                        "- Select text to bring up the format bar\n"
                                        "- Drag a note by its top bar to move it\n"
                                        "- Click the color dot to change the note theme");
    QTest::newRow("macOS") << int(welcome::Platform::MacOS)
                           << QString::fromUtf8("# Welcome to Veltrop\n\n"
                                                "Your lightweight floating notes app for macOS. Notes float above all "
                                                "other windows so they're always in view.\n\n"
                                                "## Shortcuts\n\n"
                                                "\u2318N \u2014 New note\n\n"
                                                "\u2318F \u2014 Search all notes\n\n"
                                                "\u2318P \u2014 Pin / unpin above all windows\n\n"
                                                "\u2318Q \u2014 Close note")
                                  + tail;
    // Elsewhere only the platform's name and its key names differ.
    const auto ctrlText = [&tail](const char *platform) {
        // arg() binds to the first part only and tail is added afterwards, so a percent sign in
        // the tips would not be taken for a placeholder.
        return QString::fromUtf8("# Welcome to Veltrop\n\n"
                                 "Your lightweight floating notes app for %1. Notes float above all "
                                 "other windows so they're always in view.\n\n"
                                 "## Shortcuts\n\n"
                                 "Ctrl+N \u2014 New note\n\n"
                                 "Ctrl+F \u2014 Search all notes\n\n"
                                 "Ctrl+P \u2014 Pin / unpin above all windows\n\n"
                                 "Ctrl+Q \u2014 Close note")
                   .arg(QLatin1String(platform))
               + tail;
    };
    QTest::newRow("Linux") << int(welcome::Platform::Linux) << ctrlText("Linux");
    QTest::newRow("Windows") << int(welcome::Platform::Windows) << ctrlText("Windows");
}

void NoteWindowsTest::welcomeText()
{
    QFETCH(int, platform);
    QFETCH(QString, expected);
    const QString text = welcome::text(welcome::Platform(platform));
    QCOMPARE(text, expected);
    // 13 lines up to the close shortcut and 7 from the tail, blank ones included. A stray or lost
    // line break shows up here as a plain number.
    QCOMPARE(text.split(u'\n').size(), 20);
    QVERIFY(!text.endsWith(u'\n'));
}

// The largest updatedAt wins, and among equals the note nearer the front. In the second row 200
// stands at index 1 and 2, so 1 is expected; in the third the last note is the latest, so simply
// taking the first would fail.
void NoteWindowsTest::reopenMostRecentNote_data()
{
    // Store order is newest-created first: index 0, 1, 2.
    QTest::addColumn<QList<double>>("updatedAt");
    QTest::addColumn<int>("expectedIndex");

    QTest::newRow("tie: nearer the front") << QList<double>{100, 100, 50} << 0;
    QTest::newRow("later note further back") << QList<double>{100, 200, 200} << 1;
    QTest::newRow("last") << QList<double>{1, 2, 3} << 2;
}

void NoteWindowsTest::reopenMostRecentNote()
{
    QFETCH(QList<double>, updatedAt);
    QFETCH(int, expectedIndex);

    double now = 0;
    // The clock reads the local variable now, so assigning to it sets the time that the next
    // update is stamped with.
    f = std::make_unique<WindowsFixture>(QString(), std::make_unique<ManualClock>(&now));
    QList<QUuid> ids(updatedAt.size());
    // Created back to front so the store lists them in table order.
    for (int i = int(updatedAt.size()) - 1; i >= 0; --i)
        ids[i] = f->store.createNote().id;
    for (int i = 0; i < updatedAt.size(); ++i) {
        now = updatedAt[i];
        f->store.update(ids[i], QStringLiteral("note %1").arg(i));
    }
    // Updating must not reorder the store, or the indexes in the table would no longer match the
    // notes.
    QCOMPARE(f->store.notes().first().id, ids.first());

    f->manager.reopenMostRecentNote();
    QCOMPARE(f->manager.openNoteIDs(), QList<QUuid>{ids[expectedIndex]});
}

// With nothing to reopen, a blank note is made. That differs from openAllExistingNotes(), which
// greets an empty store with the welcome text.
void NoteWindowsTest::reopenWithEmptyStoreCreatesNote()
{
    f->manager.reopenMostRecentNote();
    QCOMPARE(f->store.notes().size(), 1);
    QCOMPARE(f->store.notes().first().content, QString());
    QCOMPARE(f->manager.openNoteIDs(), QList<QUuid>{f->store.notes().first().id});
}

// In geo::Rect y grows upwards, so 28 down is y - 28: 300 becomes 272. The frame is then held
// inside the visible area, each axis by itself. At the right edge x can't grow and stays at maxX -
// 320 while y still drops by 28; at the bottom 10 - 28 = -18 would lie below the area, so y
// becomes v.y.
void NoteWindowsTest::selectNoteCascades_data()
{
    QTest::addColumn<geo::Rect>("source");
    QTest::addColumn<geo::Rect>("expected");

    const geo::Rect v = screens::mainVisibleFrame().value();
    QTest::newRow("28 right, 28 down") << geo::Rect{v.x + 100, v.y + 300, 320, 180}
                                       << geo::Rect{v.x + 128, v.y + 272, 320, 180};
    QTest::newRow("right edge") << geo::Rect{v.maxX() - 320, v.y + 300, 320, 180}
                                << geo::Rect{v.maxX() - 320, v.y + 272, 320, 180};
    QTest::newRow("bottom edge") << geo::Rect{v.x + 100, v.y + 10, 320, 200} << geo::Rect{v.x + 128, v.y, 320, 200};
}

// The chosen note has no window yet, so it opens one step away from the note whose panel it was
// picked in, and the panel closes.
void NoteWindowsTest::selectNoteCascades()
{
    QFETCH(geo::Rect, source);
    QFETCH(geo::Rect, expected);

    const Note chosen = f->store.createNote();
    NoteWindowController *src = f->openNew(source);
    // Makes sure the source really stands where the table says; otherwise a wrong result below
    // could come from the setup.
    QCOMPARE(f->manager.frameFor(src->noteID()), std::optional(source));
    f->manager.openAllNotes(src->noteID());
    QPointer<AllNotesWindowController> panel(f->manager.allNotesController());
    QVERIFY(panel && panel->isVisible());

    f->manager.selectNote(chosen.id, src->noteID());
    // The panel may already be destroyed or only hidden at this point, and either will do. The
    // manager lets go of its controller a little later.
    QVERIFY(!panel || !panel->isVisible());
    QTRY_VERIFY(!f->manager.allNotesController());
    QCOMPARE(f->manager.frameFor(chosen.id), std::optional(expected));
}

// The cascade is meant for notes without a window. One that is open already keeps the place the
// user gave it, even when it is chosen from another note's panel.
void NoteWindowsTest::selectOpenNoteLeavesItInPlace()
{
    const geo::Rect where{30, 40, 320, 180};
    NoteWindowController *chosen = f->openNew(where);
    NoteWindowController *src = f->openNew(geo::Rect{200, 200, 320, 180});
    f->manager.openAllNotesWithSearch(src->noteID());
    QVERIFY(f->manager.allNotesController()->isVisible());

    f->manager.selectNote(chosen->noteID(), src->noteID());
    QCOMPARE(f->manager.frameFor(chosen->noteID()), std::optional(where));
    QTRY_VERIFY(!f->manager.allNotesController());
    QCOMPARE(f->manager.openNoteIDs().size(), 2);

    // The source itself, chosen from its own panel: brought forward as it is.
    f->manager.selectNote(src->noteID(), src->noteID());
    QCOMPARE(f->manager.frameFor(src->noteID()), std::optional(geo::Rect{200, 200, 320, 180}));
}

// An id the store doesn't know, such as that of a note deleted while the panel was open, must
// neither open a window nor create a note. The panel closes all the same.
void NoteWindowsTest::selectMissingNoteOnlyClosesPanel()
{
    NoteWindowController *src = f->openNew();
    f->manager.openAllNotes(src->noteID());
    QVERIFY(f->manager.allNotesController()->isVisible());
    f->manager.selectNote(QUuid::createUuid(), src->noteID());
    QTRY_VERIFY(!f->manager.allNotesController());
    QCOMPARE(f->manager.openNoteIDs(), QList<QUuid>{src->noteID()});
    QCOMPARE(f->store.notes().size(), 1);
}

void NoteWindowsTest::panelRequestsToggle_data()
{
    QTest::addColumn<bool>("withSearch");
    QTest::newRow("toolbar") << false;
    QTest::newRow("search") << true;
}

// The toolbar and the search request have to behave alike: the first opens the panel, the second
// closes it and the third opens it again.
void NoteWindowsTest::panelRequestsToggle()
{
    QFETCH(bool, withSearch);
    NoteWindowController *src = f->openNew();
    const auto request = [&] {
        if (withSearch)
            f->manager.openAllNotesWithSearch(src->noteID());
        else
            f->manager.openAllNotes(src->noteID());
    };

    request();
    AllNotesWindowController *panel = f->manager.allNotesController();
    QVERIFY(panel);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->sourceNoteID(), src->noteID());

    request();
    // The window may be gone already or just hidden; both count as closed.
    QVERIFY(!panel->window() || !panel->window()->isVisible());
    // Closed: the manager drops the controller; the next request builds anew.
    QTRY_VERIFY(!f->manager.allNotesController());
    request();
    QVERIFY(f->manager.allNotesController());
    QVERIFY(f->manager.allNotesController()->isVisible());
}

// The source begins 100 left of the visible area and is 320 wide, so its middle is at -100 + 160 =
// 60. A panel wider than 120 centred there would start off screen and has to be pushed back to the
// left edge.
void NoteWindowsTest::panelNearLeftEdge()
{
    const geo::Rect v = screens::mainVisibleFrame().value();
    // Partly off the left edge: the source's middle is 60 inside it.
    NoteWindowController *src = f->openNew(geo::Rect{v.x - 100, v.y + 200, 320, 180});
    f->manager.openAllNotes(src->noteID());
    AllNotesWindowController *panel = f->manager.allNotesController();
    QVERIFY(panel);
    QWidget *w = panel->window();
    // Held on screen whole, its search field in sight, as from the search request.
    QCOMPARE(w->x(), qRound(v.x));

    panel->close();
    // The next request must wait for this: while the old panel is still held, it could be taken
    // for a request to close.
    QTRY_VERIFY(!f->manager.allNotesController());
    f->manager.openAllNotesWithSearch(src->noteID());
    QCOMPARE(f->manager.allNotesController()->window()->x(), int(v.x));
}

void NoteWindowsTest::panelWithoutSourceIsCentred()
{
    // A source without a window: the panel goes to the middle of the screen.
    f->manager.openAllNotesWithSearch(QUuid::createUuid());
    AllNotesWindowController *panel = f->manager.allNotesController();
    QVERIFY(panel);
    const QWidget *w = panel->window();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // For a screen 1920 wide starting at 0 and a panel of 400 this is 960 - 200 = 760. Dividing by
    // 2.0 keeps the half pixel of odd widths until the final rounding.
    QCOMPARE(w->x(), qRound(available.x() + available.width() / 2.0 - w->width() / 2.0));
}

// Unlike close(), closeAll() has to be finished when it returns: windows and panel are checked
// without waiting, and the QPointer shows that the widget is destroyed and not just hidden. The
// notes themselves stay.
void NoteWindowsTest::closeAllKeepsNotes()
{
    NoteWindowController *a = f->openNew();
    QPointer<NoteWindow> window(a->window());
    f->openNew();
    f->manager.openAllNotes(a->noteID());
    f->manager.closeAll();
    QVERIFY(f->manager.openNoteIDs().isEmpty());
    QVERIFY(!f->manager.allNotesController());
    QVERIFY(window.isNull());
    QCOMPARE(f->store.notes().size(), 2);
}

// The windows follow what absorbExternalChanges() finds in the file: a note that is new there gets
// a visible window, one that has vanished loses its own, and the rest stay open.
void NoteWindowsTest::mergedNotesOpenAndDeletedOnesClose()
{
    const NotesOnDisk disk;
    const Note &a = disk.a;
    const Note &b = disk.b;
    QVERIFY(disk.write({a, b}));
    f = std::make_unique<WindowsFixture>(disk.path);
    f->manager.openAllExistingNotes();
    QPointer<NoteWindowController> bWindow(f->manager.controller(b.id));
    QVERIFY(bWindow);

    // Another program adds c and deletes b.
    const Note c(QUuid::createUuid(), QStringLiteral("cheese"), NoteColor::Teal, 3, 3);
    QVERIFY(disk.write({c, a}));
    f->store.absorbExternalChanges();
    QVERIFY(f->manager.controller(c.id));
    QVERIFY(f->manager.controller(c.id)->window()->isVisible());
    QVERIFY(f->manager.controller(a.id));
    QVERIFY(!f->manager.controller(b.id));
    QTRY_VERIFY(bWindow.isNull());
    // The store takes over the order of the file as well, with c in front.
    QCOMPARE(f->store.notes(), (QList<Note>{c, a}));
}

void NoteWindowsTest::mergeKeepsTheTextOfTheActiveNote_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("keptOurs");
    QTest::newRow("its window active") << "stays active" << true;
    QTest::newRow("another note's window activated since") << "other active" << false;
    QTest::newRow("its window closed") << "closed" << false;
}

// The note whose window is active is the one being typed in: a change of it
// made on disk meanwhile comes as a new note and leaves the typed text alone.
void NoteWindowsTest::mergeKeepsTheTextOfTheActiveNote()
{
    QFETCH(QString, then);
    QFETCH(bool, keptOurs);
    const NotesOnDisk disk;
    const Note &a = disk.a;
    const Note &b = disk.b;
    QVERIFY(disk.write({a, b}));
    f = std::make_unique<WindowsFixture>(disk.path);
    f->manager.open(a, std::nullopt);
    f->manager.open(b, std::nullopt);
    // Activation is granted by the window system some time after it is asked for, so this waits
    // for it and returns false if it doesn't come in time.
    const auto activate = [this](const QUuid &id) {
        QWidget *w = f->manager.controller(id)->window();
        w->activateWindow();
        return QTest::qWaitFor([w] { return w->isActiveWindow(); });
    };
    QVERIFY(activate(a.id));
    // The rows are only worth something if the store took the note as being edited to begin with;
    // the two cases below then have to undo that.
    QVERIFY(f->store.isEditing(a.id));
    if (then == QLatin1String("other active"))
        QVERIFY(activate(b.id));
    else if (then == QLatin1String("closed"))
        f->manager.close(a.id);

    // The same id with another text and a later updatedAt than the 1 it was created with, as if
    // the note had been edited elsewhere.
    Note aOnDisk = a;
    aOnDisk.content = QStringLiteral("apples and pears");
    aOnDisk.updatedAt = 5;
    QVERIFY(disk.write({aOnDisk, b}));
    f->store.absorbExternalChanges();
    QStringList contents;
    for (const Note &n : f->store.notes())
        contents << n.content;
    // Sorted because the place of the added note in the store is not what is tested. The expected
    // list is in alphabetical order too, and "apples" comes before "apples and pears", so
    // prepending keeps it so.
    contents.sort();
    QStringList expected{QStringLiteral("apples and pears"), QStringLiteral("bread")};
    if (keptOurs)
        expected.prepend(QStringLiteral("apples"));
    QCOMPARE(contents, expected);
    // The id tells which text won: if ours was kept, it stays under the old id and the one from
    // disk is the third note; otherwise the text from disk has replaced it and there are two.
    QCOMPARE(f->store.note(a.id)->content, keptOurs ? a.content : aOnDisk.content);
}

// The click of a chosen colour is played by the sound the windows were handed.
void NoteWindowsTest::chosenSwatchClicksThroughTheGivenSound()
{
    const Note note = f->store.createNote();
    f->manager.open(note, std::nullopt);
    NoteView *view = f->manager.controller(note.id)->noteView();
    QCOMPARE(f->shared.sound.clicks, 0);
    // Sent straight from the view, in place of a real mouse click on a swatch, so only the way
    // from the signal to the sound is tested.
    emit view->swatchChosen();
    QCOMPARE(f->shared.sound.clicks, 1);
}

// Opening in the background still has to show the window, and at the given frame; it only does
// without activating it.
void NoteWindowsTest::openInBackgroundPlacesWithoutBringingForward()
{
    const Note note = f->store.createNote();
    const geo::Rect frame{60, 80, 320, 200};
    f->manager.openInBackground(note, frame);
    NoteWindowController *c = f->manager.controller(note.id);
    QVERIFY(c);
    QVERIFY(c->window()->isVisible());
    QCOMPARE(f->manager.frameFor(note.id), std::optional(frame));
    // Only this showing goes without activation.
    QVERIFY(!c->window()->testAttribute(Qt::WA_ShowWithoutActivating));
    // For a note that is already open, with no frame given, no second window may appear.
    f->manager.openInBackground(note, std::nullopt);
    QCOMPARE(f->manager.openNoteIDs().size(), 1);
}

// Supplies main() with the application object that widgets need. The class is declared in this
// .cpp, so the moc output has to be included below it; without that the code behind Q_OBJECT would
// be missing when linking.
QTEST_MAIN(NoteWindowsTest)
#include "tst_NoteWindows.moc"
