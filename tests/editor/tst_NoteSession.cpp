// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorBridge.h"
#include "editor/NoteSession.h"
#include "editor/PageEditor.h"
#include "models/NoteStore.h"
#include "support/FakeEditorPage.h"

#include "EditorTestUtil.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace editortest;

namespace {

// A stored note, its session and a page editor over a fake page that has
// said it is ready, wired as the windows wire them.
struct Fixture
{
    // Declared first and so destroyed last: the directory outlives the store whose file lies in
    // it.
    QTemporaryDir dir;
    NoteStore store{dir.filePath(QStringLiteral("notes.json"))};
    QUuid id;
    EditorBridge bridge;
    FakeEditorPage *page = new FakeEditorPage;
    std::unique_ptr<NoteSession> session;
    std::unique_ptr<PageEditor> editor;
    // Writes of this note to the store.
    std::unique_ptr<QSignalSpy> writes;

    // Order matters: the text is stored before the session exists, and the counters start at the
    // end, so set-up is not mistaken for the behaviour under test. With load false the session is
    // left unloaded.
    explicit Fixture(const QString &stored, bool load = true)
    {
        id = store.createNote().id;
        store.update(id, stored);
        session = std::make_unique<NoteSession>(id, &store);
        // The session is the context object, so the connection ends with it. The session's own
        // writes also come back this way and must not cause another write or push.
        QObject::connect(&store, &NoteStore::noteChanged, session.get(), [this](const QUuid &changed) {
            if (changed == id)
                session->takeStoredChange();
        });
        // Makes the bridge the owner of the page.
        page->setParent(&bridge);
        editor = std::make_unique<PageEditor>(page, &bridge, session->text(), true);
        session->setPageEditor(editor.get());
        if (load)
            session->load();
        // Taken after the optional load, so that pushedTexts() skips what the set-up sent.
        loadsBefore = page->loads().size();
        writes = std::make_unique<QSignalSpy>(&store, &NoteStore::noteChanged);
    }
    // Takes the editor down first, while the session, the bridge and the page it works with still
    // exist.
    ~Fixture() { editor.reset(); }

    // The texts sent to the page since the fixture was made.
    QStringList pushedTexts() const { return page->loads().mid(loadsBefore); }
    qsizetype loadsBefore = 0;
};

// The same visible word in two forms: here the accented letter is one code point, below it is "e"
// plus a combining accent. QString's == calls them different, 4 units against 5.
const QString kComposed = QStringLiteral("caf\u00e9");
const QString kDecomposed = QStringLiteral("cafe\u0301");

} // namespace

// One note's text between its page and the store.
class NoteSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void pageTextReachesTheStoreOnce_data();
    void pageTextReachesTheStoreOnce();
    void storedChangeReachesThePageOnceAndItsEchoStays_data();
    void storedChangeReachesThePageOnceAndItsEchoStays();
    void reportBeforeTheTextIsLoadedIsNotWritten();
    void colourGoesToTheStoreAndComesBack();
};

void NoteSessionTest::pageTextReachesTheStoreOnce_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedWrites");

    QTest::newRow("typed once") << QStringLiteral("Draft") << QStringList{QStringLiteral("Draft!")}
                                << QStringLiteral("Draft!") << 1;
    QTest::newRow("the same report twice")
        << QStringLiteral("Draft") << QStringList{QStringLiteral("Draft!"), QStringLiteral("Draft!")}
        << QStringLiteral("Draft!") << 1;
    QTest::newRow("the page's echo of the stored text")
        << QStringLiteral("Draft") << QStringList{QStringLiteral("Draft")} << QStringLiteral("Draft") << 0;
    // Equal after normalisation, so this is no edit: nothing is written, and the store keeps its
    // composed form.
    QTest::newRow("the stored text in another normal form") << kComposed << QStringList{kDecomposed} << kComposed << 0;
    // Reports are not merged: two different texts make two writes.
    QTest::newRow("two edits") << QStringLiteral("a") << QStringList{QStringLiteral("ab"), QStringLiteral("abc")}
                               << QStringLiteral("abc") << 2;
}

void NoteSessionTest::pageTextReachesTheStoreOnce()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, reports);
    QFETCH(QString, expected);
    QFETCH(int, expectedWrites);

    Fixture f(stored);
    QSignalSpy changes(f.session.get(), &NoteSession::textChanged);
    for (const QString &report : reports)
        f.page->reportContent(report);

    QCOMPARE(f.writes->count(), expectedWrites);
    // The session announces a text exactly as often as it writes one, so a repeated report is
    // silent on both sides.
    QCOMPARE(changes.count(), expectedWrites);
    QCOMPARE(f.store.note(f.id)->content, expected);
    QCOMPARE(f.session->text(), expected);
    // What came from the page never goes back to it.
    QCOMPARE(f.pushedTexts(), QStringList());
}

void NoteSessionTest::storedChangeReachesThePageOnceAndItsEchoStays_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<QStringList>("expectedPushes");

    QTest::newRow("new text") << QStringLiteral("Mine") << QStringLiteral("From the laptop")
                              << QStringList{QStringLiteral("From the laptop")};
    // An empty text is a real change and must be pushed, not taken for "nothing to send".
    QTest::newRow("emptied") << QStringLiteral("Mine") << QString() << QStringList{QString()};
    // The page is left alone, yet the store keeps the decomposed form it was given, as the check
    // of the content below shows.
    QTest::newRow("the same text in another normal form") << kComposed << kDecomposed << QStringList();
}

void NoteSessionTest::storedChangeReachesThePageOnceAndItsEchoStays()
{
    QFETCH(QString, stored);
    QFETCH(QString, changed);
    QFETCH(QStringList, expectedPushes);

    Fixture f(stored);
    QSignalSpy changes(f.session.get(), &NoteSession::textChanged);
    // Writes past the session, as a change from elsewhere would. The fixture's connection passes
    // it on, and no event loop runs before the checks, so the push must happen within this call.
    f.store.update(f.id, changed);
    QCOMPARE(f.pushedTexts(), expectedPushes);
    QCOMPARE(changes.count(), expectedPushes.size());

    // The page reports what it was sent; nothing more is written.
    f.writes->clear();
    for (const QString &pushed : expectedPushes)
        f.page->reportContent(pushed);
    QCOMPARE(f.writes->count(), 0);
    QCOMPARE(f.store.note(f.id)->content, changed);
    QCOMPARE(f.pushedTexts(), expectedPushes);
}

void NoteSessionTest::reportBeforeTheTextIsLoadedIsNotWritten()
{
    Fixture f(QStringLiteral("Stored"), false);
    // Accepting this report would replace the stored note with whatever the page held before it
    // was given the text.
    f.page->reportContent(QStringLiteral("the page's state before the note appeared"));
    QCOMPARE(f.writes->count(), 0);
    QCOMPARE(f.store.note(f.id)->content, QStringLiteral("Stored"));

    // Once loaded, the stored text is the session's and goes to the page.
    f.session->load();
    QCOMPARE(f.session->text(), QStringLiteral("Stored"));
    // The fixture skipped the load, so this first one is not hidden by loadsBefore and shows up as
    // one push.
    QCOMPARE(f.pushedTexts(), QStringList{QStringLiteral("Stored")});
    QCOMPARE(f.writes->count(), 0);
}

void NoteSessionTest::colourGoesToTheStoreAndComesBack()
{
    Fixture f(QStringLiteral("Tinted"));
    QSignalSpy colours(f.session.get(), &NoteSession::colorChanged);
    f.session->setColor(NoteColor::Teal);
    QCOMPARE(f.store.note(f.id)->noteColor, NoteColor::Teal);
    // One announcement, although the store's change also returns to the session through the
    // fixture's connection.
    QCOMPARE(colours.count(), 1);
    QCOMPARE(f.session->color(), NoteColor::Teal);

    // Deleted elsewhere: the note reads as a new one, untinted.
    QSignalSpy titles(f.session.get(), &NoteSession::titleChanged);
    // The session outlives its note. Colour and title fall back to the defaults, while the text
    // stays, so what the user sees is not wiped.
    f.store.deleteNote(f.id);
    QCOMPARE(f.session->color(), NoteColor::Default);
    QCOMPARE(titles.count(), 1);
    QCOMPARE(f.session->title(), QStringLiteral("New Note"));
    QCOMPARE(f.session->text(), QStringLiteral("Tinted"));
}

// Unlike QTEST_GUILESS_MAIN, this picks the application class by the Qt modules in use, so a build
// with Qt Gui needs a platform plugin to run.
QTEST_MAIN(NoteSessionTest)
#include "tst_NoteSession.moc"
