// SPDX-License-Identifier: GPL-3.0-or-later
// Note windows drawn natively that borrow live editor pages from the pool:
// nothing before the engine may start, then pages go where the user is and
// come back from the notes used least recently, and from closed windows.
#include "WindowsTestUtil.h"

#include "views/NoteView.h"
#include "windows/NoteWindow.h"

#include <QSignalSpy>

namespace {

// A pool page with a widget, as the real one has.
class PooledPage : public FakeEditorPage
{
public:
    PooledPage()
    {
        view = new QWidget;
        widgetGuard = view;
    }
    ~PooledPage() override { delete widgetGuard.data(); }
    // Says it is ready as it loads (a page that had time to load), or only
    // when the test plays its load.
    void load() override
    {
        FakeEditorPage::load();
        if (readyOnLoad)
            finishLoad();
    }
    bool readyOnLoad = true;
    QPointer<QWidget> widgetGuard;
};

struct PoolFixture
{
    PoolFixture()
        : store(QString())
        , manager(&store, shared.services())
    {
        live->usePool(
            [this] {
                auto page = std::make_unique<PooledPage>();
                page->readyOnLoad = pagesReadyOnLoad;
                pages.append(page.get());
                return page;
            },
            3);
    }
    ~PoolFixture() { manager.closeAll(); }

    NoteWindowController *open(const QString &text)
    {
        const Note note = store.createNote();
        store.update(note.id, text);
        manager.openInBackground(*store.note(note.id), std::nullopt);
        return manager.controller(note.id);
    }
    static bool isLive(NoteWindowController *c) { return c->noteView()->editor() != nullptr; }

    bool pagesReadyOnLoad = true;
    NoteStore store;
    TestWindowServices shared;
    NoteWindows manager;
    LiveEditors *live = manager.liveEditors();
    QList<QPointer<PooledPage>> pages;
};

// Open notes as the live editors see them, set by the test: none has a window
// to lend a page to, so only the start of the engine is watched.
class FakeHosts : public EditorHosts
{
public:
    NoteWindowController *host(const QUuid &) const override { return nullptr; }
    std::optional<QUuid> noteShownIn(const QWindow *) const override { return std::nullopt; }
    bool isOpeningWindows() const override { return opening; }
    bool opening = false;
};

} // namespace

class LiveEditorsTest : public QObject
{
    Q_OBJECT
private slots:
    // Before the engine may start, pointing at a note or focusing it makes
    // no page; once every note shows its text (and the app idles) the engine
    // starts with a loaded spare and the note the user is at gets a page.
    void engineStartsOnlyOnceEveryNoteShowsItsText()
    {
        PoolFixture f;
        NoteWindowController *a = f.open(QStringLiteral("Alpha"));
        NoteWindowController *b = f.open(QStringLiteral("Beta"));
        f.live->noteHovered(a->noteID(), true);
        f.live->noteFocused(b->noteID());
        QVERIFY(f.pages.isEmpty());
        QVERIFY(!isLiveEither(a, b));

        f.live->startWhenIdle(0, 60000);
        QTRY_VERIFY(a->hasShownText() && b->hasShownText());
        QTRY_VERIFY(f.live->started());
        QVERIFY(PoolFixture::isLive(a));
        QVERIFY(PoolFixture::isLive(b));
        // The pages given out were loaded, and one more waits loaded.
        QCOMPARE(f.pages.size(), 3);
        for (const auto &page : std::as_const(f.pages))
            QCOMPARE(page->loadCount, 1);
        QCOMPARE(a->noteView()->editorWidget(), f.live->pool()->pageFor(a->noteID())->widget());
    }

    // Notes opened at start a batch at a time: the first batch showing its
    // text is not every note showing it; the engine waits for the last batch.
    void engineWaitsForEveryBatchOfStartUpNotes()
    {
        PoolFixture f;
        int made = 0;
        int madeWhileOpening = 0;
        f.live->usePool(
            [&] {
                ++made;
                if (f.manager.isOpeningExistingNotes())
                    ++madeWhileOpening;
                auto page = std::make_unique<PooledPage>();
                f.pages.append(page.get());
                return page;
            },
            3);
        QList<QUuid> ids;
        for (int i = 0; i < 6; ++i) {
            const Note note = f.store.createNote();
            f.store.update(note.id, QStringLiteral("Note %1").arg(i));
            ids << note.id;
        }
        f.manager.setOpenBatchSize(1);
        f.manager.openAllExistingNotes();
        f.live->startWhenIdle(0, 60000);
        QVERIFY(f.manager.isOpeningExistingNotes());
        QTRY_VERIFY(f.live->started());
        QVERIFY(made > 0);
        QCOMPARE(madeWhileOpening, 0);
        QVERIFY(!f.manager.isOpeningExistingNotes());
        for (const QUuid &id : std::as_const(ids))
            QVERIFY(f.manager.controller(id)->hasShownText());
    }

    // With three pages at most, the fourth note to want one takes it from
    // the note used least recently that is neither focused nor hovered; that
    // note is drawn natively again with the text its page had.
    void leastRecentlyUsedNoteGivesItsPageBack()
    {
        PoolFixture f;
        QList<NoteWindowController *> notes;
        for (const char *text : {"One", "Two", "Three", "Four"})
            notes << f.open(QString::fromLatin1(text));
        f.live->start();
        f.live->noteFocused(notes[0]->noteID());
        for (int i = 1; i < 3; ++i) {
            f.live->noteHovered(notes[i]->noteID(), true);
            f.live->noteHovered(notes[i]->noteID(), false);
        }
        QVERIFY(PoolFixture::isLive(notes[1]));
        auto *page = static_cast<FakeEditorPage *>(f.live->pool()->pageFor(notes[1]->noteID()));
        page->finishLoad();
        page->reportContent(QStringLiteral("Two, edited"));
        QCOMPARE(f.store.note(notes[1]->noteID())->content, QStringLiteral("Two, edited"));

        f.live->noteHovered(notes[3]->noteID(), true);
        QVERIFY(PoolFixture::isLive(notes[0]));  // focused: kept
        QVERIFY(!PoolFixture::isLive(notes[1])); // least recently used
        QVERIFY(PoolFixture::isLive(notes[2]));
        QVERIFY(PoolFixture::isLive(notes[3]));
        QVERIFY(notes[1]->noteView()->isNativeShown());
        QCOMPARE(notes[1]->noteView()->editorWidget(), nullptr);
        QCOMPARE(f.store.note(notes[1]->noteID())->content, QStringLiteral("Two, edited"));
        QCOMPARE(notes[3]->noteView()->editorWidget(), page->widget());
        QCOMPARE(page->widget()->parentWidget(), notes[3]->noteView());
    }

    // A page that is still loading goes into its note only once it says it
    // is ready: until then the note stays native and keeps what is typed.
    void pageStillLoadingWaitsUntilReady()
    {
        PoolFixture f;
        f.pagesReadyOnLoad = false;
        NoteWindowController *a = f.open(QStringLiteral("Alpha"));
        f.live->start();
        f.live->noteFocused(a->noteID());
        auto *page = static_cast<FakeEditorPage *>(f.live->pool()->pageFor(a->noteID()));
        QVERIFY(page);
        QVERIFY(!PoolFixture::isLive(a));
        QVERIFY(a->noteView()->isNativeShown());
        QCOMPARE(a->noteView()->editorWidget(), nullptr);
        page->finishLoad();
        QVERIFY(PoolFixture::isLive(a));
        QCOMPARE(a->noteView()->editorWidget(), page->widget());
    }

    // A closed window gives its page back before it goes: taken out of the
    // window whole, then let go (a loaded spare waits already); the window's
    // own parts go with the window later.
    void closedWindowGivesItsPageBack()
    {
        PoolFixture f;
        NoteWindowController *a = f.open(QStringLiteral("Alpha"));
        f.live->start();
        f.live->noteFocused(a->noteID());
        QPointer<FakeEditorPage> page = static_cast<FakeEditorPage *>(f.live->pool()->pageFor(a->noteID()));
        QVERIFY(page);
        QCOMPARE(a->noteView()->editorWidget(), page->widget());
        EditorPage *spare = f.live->pool()->spare();
        QVERIFY(spare);
        QSignalSpy detached(f.live->pool(), &EditorPool::detached);
        const QUuid id = a->noteID();
        QPointer<NoteView> view = a->noteView();
        a->window()->close();
        QCOMPARE(detached.count(), 1);
        QVERIFY(!f.live->pool()->pageFor(id));
        QVERIFY(!page);
        QCOMPARE(f.live->pool()->spare(), spare);
        QTRY_VERIFY(!f.manager.controller(id));
        QVERIFY(!view || !view->editor());
    }

    // At quit the windows stay up until the process ends: every lent page
    // goes back first, whole, and no note gets one again, whatever the
    // pointer and the focus do meanwhile.
    void pagesGoBackAtQuitAndAreNotLentAgain()
    {
        PoolFixture f;
        NoteWindowController *a = f.open(QStringLiteral("Alpha"));
        NoteWindowController *b = f.open(QStringLiteral("Beta"));
        f.live->start();
        f.live->noteFocused(a->noteID());
        f.live->noteHovered(b->noteID(), true);
        QVERIFY(PoolFixture::isLive(a));
        QVERIFY(PoolFixture::isLive(b));

        f.live->returnLentPages();
        QVERIFY(!PoolFixture::isLive(a));
        QVERIFY(!PoolFixture::isLive(b));
        QVERIFY(a->noteView()->isNativeShown());
        QVERIFY(!f.live->pool()->pageFor(a->noteID()));
        QVERIFY(f.manager.controller(a->noteID()));
        QVERIFY(a->window()->isVisible());

        f.live->noteFocused(b->noteID());
        f.live->noteHovered(a->noteID(), true);
        f.live->noteWantsEditor(a->noteID());
        QVERIFY(!PoolFixture::isLive(a));
        QVERIFY(!PoolFixture::isLive(b));
    }

    // Nobody at any note for the rest delay: every page goes, the spare
    // too, the notes keep their text drawn natively; coming back to a note
    // makes a page again. A note with the keyboard or under the pointer keeps
    // everything as it is.
    void pagesGoAtRest_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("rests");
        QTest::newRow("nobody at a note") << false << false << true;
        QTest::newRow("a note has the keyboard") << true << false << false;
        QTest::newRow("the pointer rests on a note") << false << true << false;
    }
    void pagesGoAtRest()
    {
        QFETCH(bool, focused);
        QFETCH(bool, hovered);
        QFETCH(bool, rests);
        PoolFixture f;
        NoteWindowController *a = f.open(QStringLiteral("Alpha"));
        NoteWindowController *b = f.open(QStringLiteral("Beta"));
        // The platform gives a shown window the keyboard; that settles first,
        // the test then says where the keyboard is.
        QTRY_VERIFY(QGuiApplication::focusWindow());
        f.live->setRestDelay(50);
        f.live->start();
        f.live->noteFocused(a->noteID());
        f.live->noteHovered(b->noteID(), true);
        auto *page = static_cast<FakeEditorPage *>(f.live->pool()->pageFor(a->noteID()));
        page->reportContent(QStringLiteral("Alpha, edited"));
        QVERIFY(PoolFixture::isLive(a) && PoolFixture::isLive(b));
        const qsizetype made = f.pages.size();

        f.live->noteFocused(focused ? std::optional(a->noteID()) : std::nullopt);
        f.live->noteHovered(b->noteID(), hovered);
        if (rests) {
            QTRY_VERIFY(f.live->isAtRest());
            QVERIFY(std::all_of(f.pages.cbegin(), f.pages.cend(), [](const auto &p) { return p.isNull(); }));
            QVERIFY(!f.live->pool()->spare());
            QVERIFY(a->noteView()->isNativeShown() && b->noteView()->isNativeShown());
            QCOMPARE(f.store.note(a->noteID())->content, QStringLiteral("Alpha, edited"));
            // Back at a note: a page for it, and a spare behind it.
            f.live->noteHovered(b->noteID(), true);
            QVERIFY(!f.live->isAtRest());
            QTRY_VERIFY(PoolFixture::isLive(b));
            QVERIFY(f.live->pool()->spare());
            QCOMPARE(f.pages.size(), made + 2);
        } else {
            // Many times the delay, and nothing went.
            QTest::qWait(400);
            QVERIFY(!f.live->isAtRest());
            QCOMPARE(f.pages.size(), made);
            QVERIFY(std::none_of(f.pages.cbegin(), f.pages.cend(), [](const auto &p) { return p.isNull(); }));
            QVERIFY(PoolFixture::isLive(focused ? a : b));
        }
    }

    // The engine waits for what holds it back, and starts once that is gone.
    void engineWaitsForWhatHoldsItBack_data()
    {
        QTest::addColumn<bool>("textAwaited");
        QTest::addColumn<bool>("openingWindows");
        QTest::addColumn<bool>("ownPages");
        QTest::addColumn<bool>("startsOnceClear");

        QTest::newRow("nothing: starts") << false << false << false << true;
        QTest::newRow("a note without its text yet") << true << false << false << true;
        QTest::newRow("start-up windows still being made") << false << true << false << true;
        QTest::newRow("both") << true << true << false << true;
        QTest::newRow("every note has a page of its own: never") << false << false << true << false;
    }
    void engineWaitsForWhatHoldsItBack()
    {
        QFETCH(bool, textAwaited);
        QFETCH(bool, openingWindows);
        QFETCH(bool, ownPages);
        QFETCH(bool, startsOnceClear);

        FakeHosts hosts;
        hosts.opening = openingWindows;
        int made = 0;
        LiveEditors live(&hosts, [&made] {
            ++made;
            return std::make_unique<FakeEditorPage>();
        });
        live.setNotesHavePagesOfTheirOwn(ownPages);
        const QUuid note = QUuid::createUuid();
        if (textAwaited)
            live.awaitText(note);
        live.startWhenIdle(0, 60000);
        if (textAwaited || openingWindows) {
            // A zero idle wait has run once the queued events have.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QVERIFY(!live.started());
            QCOMPARE(made, 0);
        }
        live.textShown(note);
        hosts.opening = false;
        live.maybeStart();
        if (startsOnceClear) {
            QTRY_VERIFY(live.started());
            QCOMPARE(made, 1); // the loaded spare
        } else {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QVERIFY(!live.started());
            QCOMPARE(made, 0);
        }
    }

private:
    static bool isLiveEither(NoteWindowController *a, NoteWindowController *b)
    {
        return PoolFixture::isLive(a) || PoolFixture::isLive(b);
    }
};

QTEST_MAIN(LiveEditorsTest)
#include "tst_LiveEditors.moc"
