// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/NoteStore.h"
#include "models/NotesFile.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Wall and monotonic time that only move when the test says so.
struct VirtualTime
{
    double wall = 700000000.25; // seconds since 2001
    qint64 monotonicMs = 0;
    std::optional<qint64> deadline;
    std::function<void()> fire;
    int starts = 0;
    QList<qint64> delays; // of each start, in ms

    void advance(qint64 ms)
    {
        monotonicMs += ms;
        wall += double(ms) / 1000.0;
        if (deadline && *deadline <= monotonicMs) {
            deadline.reset();
            auto f = std::move(fire);
            f();
        }
    }
};

class FakeClock final : public StoreClock
{
public:
    explicit FakeClock(std::shared_ptr<VirtualTime> t)
        : m_t(std::move(t))
    {
    }
    double now() const override { return m_t->wall; }
    qint64 monotonicMs() const override { return m_t->monotonicMs; }

private:
    std::shared_ptr<VirtualTime> m_t;
};

class FakeTimer final : public SaveTimer
{
public:
    explicit FakeTimer(std::shared_ptr<VirtualTime> t)
        : m_t(std::move(t))
    {
    }
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        m_t->deadline = m_t->monotonicMs + delay.count();
        m_t->fire = std::move(fire);
        ++m_t->starts;
        m_t->delays.append(delay.count());
    }
    void cancel() override { m_t->deadline.reset(); }
    bool isPending() const override { return m_t->deadline.has_value(); }

private:
    std::shared_ptr<VirtualTime> m_t;
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QList<Note> notesInFile(const QString &path)
{
    return notesfile::decode(readFile(path)).value_or(QList<Note>{});
}

// Collects warnings so a test can tell what the user would see on stderr.
struct WarningCapture
{
    static inline QStringList lines;
    QtMessageHandler previous;
    WarningCapture()
    {
        lines.clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
            if (type == QtWarningMsg)
                lines.append(msg);
        });
    }
    ~WarningCapture() { qInstallMessageHandler(previous); }
};

const Note kFirst(QUuid::fromString(u"11111111-1111-4111-8111-111111111111"), "first", NoteColor::Yellow, 10.5, 20.25);
const Note kSecond(QUuid::fromString(u"22222222-2222-4222-8222-222222222222"), "second", NoteColor::Blue, 5.125,
                   6.0625);

} // namespace

using StoreOp = std::function<void(NoteStore &)>;
Q_DECLARE_METATYPE(StoreOp)

class NoteStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void loadsInFileOrderAndRewritesCanonically();
    void announcesEachChange_data();
    void announcesEachChange();
    void namesTheChangedNote_data();
    void namesTheChangedNote();
    void observerRemovingTheNoteMidUpdateIsSafe();
    void threeQuickChangesMakeOneWriteOfTheLast();
    void textThenColourMakeOneWriteWithBoth();
    void timestampsOfUpdates();
    void unknownIdChangesAndWritesNothing();
    void deletingUnknownIdStillWritesOnce();
    void deletingByReferenceIntoTheListRemovesOnlyThatNote();
    void createdNoteGoesFirst();
    void missingFileIsWrittenAfterTheFirstChange();
    void freshStartReadsTheSameNotes();
    void flushWritesPendingSaveOnce();
    void realTimerWritesAfterTheQuietPeriod();
    void unreadableFileIsKeptAside_data();
    void unreadableFileIsKeptAside();
    void keptFileNeverReplacesAnother();
    void savesAtMostTheCeilingAfterTheFirstChange_data();
    void savesAtMostTheCeilingAfterTheFirstChange();
    void readOnlyFileIsReplacedAndStaysReadOnly();
    void rescueFileAtQuit_data();
    void rescueFileAtQuit();
    void withoutDataFolderItWorksAndSaysSo_data();
    void withoutDataFolderItWorksAndSaysSo();
    void failedWriteIsShownAndRetriedWithBackOff();
    void symlinkedFileIsWrittenThrough();
    void defaultStoreUsesTheDataFolder();

private:
    std::unique_ptr<NoteStore> makeStore(std::optional<QString> path = std::nullopt)
    {
        return std::make_unique<NoteStore>(path.value_or(m_path), std::make_unique<FakeClock>(m_time),
                                           std::make_unique<FakeTimer>(m_time));
    }
    void seed(const QList<Note> &notes) { writeFile(m_path, *notesfile::encode(notes)); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::shared_ptr<VirtualTime> m_time;
};

void NoteStoreTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(u"Veltrop/notes.json"_s);
    m_time = std::make_shared<VirtualTime>();
}

void NoteStoreTest::loadsInFileOrderAndRewritesCanonically()
{
    writeFile(m_path, R"([{"id":"22222222-2222-4222-8222-222222222222","content":"second","noteColor":"blue",)"
                      R"("createdAt":5.125,"updatedAt":6.0625,"pinned":true},)"
                      R"({"updatedAt":20.25,"createdAt":10.5,"noteColor":"yellow","content":"first",)"
                      R"("id":"11111111-1111-4111-8111-111111111111"}])");
    auto store = makeStore();
    QCOMPARE(store->notes(), (QList<Note>{kSecond, kFirst}));
    QCOMPARE(store->note(kFirst.id), kFirst);
    QCOMPARE(store->note(QUuid::createUuid()), std::nullopt);

    store->update(kSecond.id, NoteColor::Rose);
    m_time->advance(500);
    Note rose = kSecond;
    rose.noteColor = NoteColor::Rose;
    QCOMPARE(readFile(m_path), *notesfile::encode({rose, kFirst}));
    QVERIFY(readFile(m_path).contains("22222222-2222-4222-8222-222222222222"_ba.toUpper()));
    QVERIFY(!readFile(m_path).contains("pinned"));
}

void NoteStoreTest::announcesEachChange_data()
{
    QTest::addColumn<StoreOp>("op");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("schedulesSave");

    const QString id = kSecond.id.toString();
    QTest::newRow("create") << StoreOp([](NoteStore &s) { s.createNote(); })
                            << QStringList{"about 2", "inserted 0 of 3", "changed"} << true;
    QTest::newRow("text: two announced steps")
        << StoreOp([](NoteStore &s) { s.update(kSecond.id, u"new"_s); })
        << QStringList{"about 2", "updated 1 new 6.0625", "changed", "about 2", "updated 1 new 700000000.25", "changed"}
        << true;
    QTest::newRow("colour") << StoreOp([](NoteStore &s) { s.update(kSecond.id, NoteColor::Teal); })
                            << QStringList{"about 2", "updated 1 teal", "changed"} << true;
    QTest::newRow("delete") << StoreOp([](NoteStore &s) { s.deleteNote(kSecond.id); })
                            << QStringList{"about 2", "removed of 1", "changed"} << true;
    QTest::newRow("delete unknown") << StoreOp([](NoteStore &s) { s.deleteNote(QUuid::createUuid()); })
                                    << QStringList{"about 2", "changed"} << true;
    QTest::newRow("text of unknown") << StoreOp([](NoteStore &s) { s.update(QUuid::createUuid(), u"x"_s); })
                                     << QStringList{} << false;
    QTest::newRow("colour of unknown") << StoreOp([](NoteStore &s) { s.update(QUuid::createUuid(), NoteColor::Rose); })
                                       << QStringList{} << false;
}

void NoteStoreTest::announcesEachChange()
{
    QFETCH(StoreOp, op);
    QFETCH(QStringList, log);
    QFETCH(bool, schedulesSave);

    seed({kFirst, kSecond});
    auto store = makeStore();
    NoteStore &s = *store;
    QStringList seen;
    // Each entry shows what an observer reads at that moment.
    connect(&s, &NoteStore::notesAboutToChange, this, [&] { seen << u"about %1"_s.arg(s.notes().size()); });
    connect(&s, &NoteStore::noteInserted, this, [&](int i, const QUuid &id) {
        QCOMPARE(s.notes().at(i).id, id);
        seen << u"inserted %1 of %2"_s.arg(i).arg(s.notes().size());
    });
    connect(&s, &NoteStore::noteUpdated, this, [&](int i, const QUuid &id) {
        const Note &n = s.notes().at(i);
        QCOMPARE(n.id, id);
        if (n.noteColor != kSecond.noteColor)
            seen << u"updated %1 %2"_s.arg(i).arg(rawValue(n.noteColor));
        else
            seen << u"updated %1 %2 %3"_s.arg(i).arg(n.content).arg(
                QString::number(n.updatedAt, 'f', QLocale::FloatingPointShortest));
    });
    connect(&s, &NoteStore::notesRemoved, this, [&](const QUuid &id) {
        QCOMPARE(s.indexOf(id), -1);
        seen << u"removed of %1"_s.arg(s.notes().size());
    });
    connect(&s, &NoteStore::notesChanged, this, [&] { seen << u"changed"_s; });

    op(s);
    QCOMPARE(seen, log);
    QCOMPARE(s.hasPendingSave(), schedulesSave);
}

void NoteStoreTest::namesTheChangedNote_data()
{
    QTest::addColumn<StoreOp>("op");
    QTest::addColumn<QStringList>("seen");

    QTest::newRow("text: once for both steps")
        << StoreOp([](NoteStore &s) { s.update(kSecond.id, u"new"_s); }) << QStringList{u"second: new blue"_s};
    QTest::newRow("colour") << StoreOp([](NoteStore &s) { s.update(kFirst.id, NoteColor::Teal); })
                            << QStringList{u"first: first teal"_s};
    QTest::newRow("delete") << StoreOp([](NoteStore &s) { s.deleteNote(kSecond.id); })
                            << QStringList{u"second: gone"_s};
    QTest::newRow("delete, then restore") << StoreOp([](NoteStore &s) {
        s.deleteNote(kFirst.id);
        s.restoreNote({kFirst, 1.0, 0, kSecond.id});
    }) << QStringList{u"first: gone"_s, u"first: first yellow"_s};
    QTest::newRow("create") << StoreOp([](NoteStore &s) { s.createNote(); }) << QStringList{u"new: empty default"_s};
    QTest::newRow("delete unknown") << StoreOp([](NoteStore &s) { s.deleteNote(QUuid::createUuid()); })
                                    << QStringList{};
    QTest::newRow("text of unknown") << StoreOp([](NoteStore &s) { s.update(QUuid::createUuid(), u"x"_s); })
                                     << QStringList{};
    QTest::newRow("colour of unknown") << StoreOp([](NoteStore &s) { s.update(QUuid::createUuid(), NoteColor::Rose); })
                                       << QStringList{};
}

// Each change of one note names that note once, and an observer then reads
// the note as changed (or finds it gone).
void NoteStoreTest::namesTheChangedNote()
{
    QFETCH(StoreOp, op);
    QFETCH(QStringList, seen);

    seed({kFirst, kSecond});
    auto store = makeStore();
    NoteStore &s = *store;
    QStringList got;
    connect(&s, &NoteStore::noteChanged, this, [&](const QUuid &id) {
        const QString name = id == kFirst.id ? u"first"_s : id == kSecond.id ? u"second"_s : u"new"_s;
        const auto note = s.note(id);
        if (!note)
            got << name + u": gone"_s;
        else
            got << u"%1: %2 %3"_s.arg(name, note->content.isEmpty() ? u"empty"_s : note->content,
                                      rawValue(note->noteColor));
    });

    op(s);
    QCOMPARE(got, seen);
}

void NoteStoreTest::observerRemovingTheNoteMidUpdateIsSafe()
{
    seed({kFirst, kSecond});
    auto store = makeStore();
    bool once = true;
    connect(store.get(), &NoteStore::noteUpdated, this, [&](int, const QUuid &id) {
        if (std::exchange(once, false))
            store->deleteNote(id);
    });
    store->update(kSecond.id, u"gone"_s);
    QCOMPARE(store->notes(), QList<Note>{kFirst});
    m_time->advance(500);
    QCOMPARE(notesInFile(m_path), QList<Note>{kFirst});
}

void NoteStoreTest::threeQuickChangesMakeOneWriteOfTheLast()
{
    seed({kFirst});
    auto store = makeStore();
    QSignalSpy saved(store.get(), &NoteStore::saved);
    store->update(kFirst.id, u"one"_s);
    m_time->advance(200);
    store->update(kFirst.id, u"two"_s);
    m_time->advance(200);
    store->update(kFirst.id, u"three"_s);
    m_time->advance(499);
    QCOMPARE(saved.count(), 0);
    QCOMPARE(notesInFile(m_path).at(0).content, u"first"_s);
    m_time->advance(1);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(notesInFile(m_path).at(0).content, u"three"_s);
    QVERIFY(!store->hasPendingSave());
    m_time->advance(5000);
    QCOMPARE(saved.count(), 1);
}

void NoteStoreTest::textThenColourMakeOneWriteWithBoth()
{
    seed({kFirst});
    auto store = makeStore();
    QSignalSpy saved(store.get(), &NoteStore::saved);
    store->update(kFirst.id, u"text"_s);
    m_time->advance(300);
    store->update(kFirst.id, NoteColor::Graphite);
    m_time->advance(500);
    QCOMPARE(saved.count(), 1);
    const Note written = notesInFile(m_path).value(0);
    QCOMPARE(written.content, u"text"_s);
    QCOMPARE(written.noteColor, NoteColor::Graphite);
}

void NoteStoreTest::timestampsOfUpdates()
{
    seed({kFirst});
    auto store = makeStore();
    QSignalSpy saved(store.get(), &NoteStore::saved);

    store->update(kFirst.id, NoteColor::Orange);
    QCOMPARE(store->note(kFirst.id)->updatedAt, kFirst.updatedAt);
    m_time->advance(500);
    QCOMPARE(notesInFile(m_path).value(0).updatedAt, kFirst.updatedAt);

    // The very same text still counts as a change.
    m_time->advance(1000);
    const double before = m_time->wall;
    store->update(kFirst.id, kFirst.content);
    QCOMPARE(store->note(kFirst.id)->updatedAt, before);
    QCOMPARE(store->note(kFirst.id)->createdAt, kFirst.createdAt);
    m_time->advance(500);
    QCOMPARE(saved.count(), 2);
    QCOMPARE(notesInFile(m_path).value(0).updatedAt, before);
}

void NoteStoreTest::unknownIdChangesAndWritesNothing()
{
    auto store = makeStore();
    QSignalSpy saved(store.get(), &NoteStore::saved);
    store->update(QUuid::createUuid(), u"text"_s);
    store->update(QUuid::createUuid(), NoteColor::Teal);
    QVERIFY(!store->hasPendingSave());
    m_time->advance(10000);
    store->flush();
    QCOMPARE(saved.count(), 0);
    QVERIFY(!QFile::exists(m_path));
    QCOMPARE(m_time->starts, 0);
}

void NoteStoreTest::deletingUnknownIdStillWritesOnce()
{
    seed({kFirst, kSecond});
    auto store = makeStore();
    QSignalSpy saved(store.get(), &NoteStore::saved);
    QFile::remove(m_path);
    store->deleteNote(QUuid::createUuid());
    m_time->advance(500);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(notesInFile(m_path), (QList<Note>{kFirst, kSecond}));

    store->deleteNote(kFirst.id);
    m_time->advance(500);
    QCOMPARE(saved.count(), 2);
    QCOMPARE(notesInFile(m_path), QList<Note>{kSecond});
}

// The usual call passes an id that lives inside the list being changed.
void NoteStoreTest::deletingByReferenceIntoTheListRemovesOnlyThatNote()
{
    seed({kFirst, kSecond});
    auto store = makeStore();
    const Note third = store->createNote();
    QSignalSpy removed(store.get(), &NoteStore::notesRemoved);
    store->deleteNote(store->notes().at(0).id);
    QCOMPARE(store->notes(), (QList<Note>{kFirst, kSecond}));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().first().toUuid(), third.id);
}

void NoteStoreTest::createdNoteGoesFirst()
{
    seed({kFirst, kSecond});
    auto store = makeStore();
    const Note created = store->createNote();
    QCOMPARE(store->notes(), (QList<Note>{created, kFirst, kSecond}));
    QVERIFY(!created.id.isNull());
    QCOMPARE(created.content, QString());
    QCOMPARE(created.noteColor, NoteColor::Default);
    QCOMPARE(created.createdAt, m_time->wall);
    QCOMPARE(created.updatedAt, m_time->wall);
    m_time->advance(500);
    QCOMPARE(notesInFile(m_path), (QList<Note>{created, kFirst, kSecond}));
}

void NoteStoreTest::missingFileIsWrittenAfterTheFirstChange()
{
    auto store = makeStore();
    QVERIFY(store->notes().isEmpty());
    QVERIFY(QFileInfo(m_path).absoluteDir().exists()); // the folder is made up front
    m_time->advance(5000);
    QVERIFY(!QFile::exists(m_path));
    const Note n = store->createNote();
    m_time->advance(499);
    QVERIFY(!QFile::exists(m_path));
    m_time->advance(1);
    QCOMPARE(notesInFile(m_path), QList<Note>{n});
}

void NoteStoreTest::freshStartReadsTheSameNotes()
{
    QList<Note> expected;
    {
        auto store = makeStore();
        m_time->wall = 723456789.123456;
        const Note a = store->createNote();
        m_time->wall += 0.000001;
        const Note b = store->createNote();
        m_time->wall += 1.0 / 3;
        store->update(a.id, u"« Ünïcödé » 🎉\nline \"two\" a/b\\c"_s);
        store->update(b.id, NoteColor::Purple);
        store->flush();
        expected = store->notes();
        QCOMPARE(expected.size(), 2);
    }
    auto again = makeStore();
    QCOMPARE(again->notes(), expected);
}

void NoteStoreTest::flushWritesPendingSaveOnce()
{
    auto store = makeStore();
    QSignalSpy saved(store.get(), &NoteStore::saved);
    store->flush();
    QCOMPARE(saved.count(), 0);
    const Note n = store->createNote();
    QVERIFY(store->hasPendingSave());
    store->flush();
    QCOMPARE(saved.count(), 1);
    QVERIFY(!store->hasPendingSave());
    QCOMPARE(notesInFile(m_path), QList<Note>{n});
    store->flush();
    m_time->advance(1000);
    QCOMPARE(saved.count(), 1);
}

void NoteStoreTest::realTimerWritesAfterTheQuietPeriod()
{
    NoteStore store(m_path);
    QSignalSpy saved(&store, &NoteStore::saved);
    QElapsedTimer elapsed;
    elapsed.start();
    const Note n = store.createNote();
    QVERIFY(store.hasPendingSave());
    QVERIFY(saved.wait(5000));
    QVERIFY2(elapsed.elapsed() >= 490, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(saved.count(), 1);
    QCOMPARE(notesInFile(m_path), QList<Note>{n});
}

void NoteStoreTest::unreadableFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not JSON") << QByteArray("this is not json\n");
    QTest::newRow("note without updatedAt") << QByteArray(
        R"([{"id":"11111111-1111-4111-8111-111111111111","content":"a","noteColor":"default","createdAt":1}])");
    QTest::newRow("colour green") << QByteArray(
        R"([{"id":"11111111-1111-4111-8111-111111111111","content":"a","noteColor":"green","createdAt":1,"updatedAt":2}])");
    QTest::newRow("cut short") << notesfile::encode({kFirst, kSecond})->chopped(7);
    QTest::newRow("invalid UTF-8") << notesfile::encode({kFirst})->replace("first", "fir\xFF\xFEst");
    // What an interrupted write may leave: never taken for an empty list of notes.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blank") << QByteArray(" \n\t\r\n");
}

void NoteStoreTest::unreadableFileIsKeptAside()
{
    QFETCH(QByteArray, bytes);
    writeFile(m_path, bytes);
    auto store = makeStore();
    QVERIFY(store->notes().isEmpty());
    QCOMPARE(readFile(m_path), bytes); // untouched until something is saved

    const QString kept =
        m_path + u".unreadable-"_s
        + QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addSecs(700000000).toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
    QCOMPARE(kept.right(16), u"20230308T202640Z"_s);

    const Note n = store->createNote();
    QSignalSpy announced(store.get(), &NoteStore::announced);
    WarningCapture warnings;
    m_time->advance(500);
    QCOMPARE(readFile(kept), bytes);
    QVERIFY(QFile::exists(kept));
    QCOMPARE(notesInFile(m_path), QList<Note>{n});
    QVERIFY2(warnings.lines.join('\n').contains(kept), qPrintable(warnings.lines.join('\n')));
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).toString(), u"Your notes file could not be read; it was kept as %1."_s.arg(kept));

    // Only once: the next save just writes.
    store->update(n.id, u"more"_s);
    m_time->advance(500);
    QCOMPARE(QDir(QFileInfo(m_path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    QCOMPARE(announced.count(), 1);
}

void NoteStoreTest::keptFileNeverReplacesAnother()
{
    writeFile(m_path, "garbage one");
    auto store = makeStore();
    const QString kept = m_path + u".unreadable-20230308T202640Z"_s;
    writeFile(kept, "kept earlier");
    writeFile(kept + u"-2"_s, "kept earlier still");
    store->createNote();
    m_time->advance(500);
    QCOMPARE(readFile(kept), QByteArray("kept earlier"));
    QCOMPARE(readFile(kept + u"-2"_s), QByteArray("kept earlier still"));
    QCOMPARE(readFile(kept + u"-3"_s), QByteArray("garbage one"));
    QCOMPARE(notesInFile(m_path).size(), 1);
}

void NoteStoreTest::withoutDataFolderItWorksAndSaysSo_data()
{
    QTest::addColumn<bool>("blockFolder");
    QTest::newRow("no data folder at all") << false;
    QTest::newRow("folder cannot be created") << true;
}

void NoteStoreTest::withoutDataFolderItWorksAndSaysSo()
{
    QFETCH(bool, blockFolder);
    QString path; // empty: the platform gave no data folder
    if (blockFolder) {
        writeFile(m_dir->filePath(u"Veltrop"_s), "a file where the folder should be");
        path = m_path;
    }
    WarningCapture warnings;
    auto store = makeStore(path);
    QSignalSpy saved(store.get(), &NoteStore::saved);
    const Note n = store->createNote();
    store->update(n.id, u"still works"_s);
    m_time->advance(500);
    store->update(n.id, u"and again"_s);
    store->flush();
    QCOMPARE(store->notes().size(), 1);
    QCOMPARE(store->notes().at(0).content, u"and again"_s);
    QCOMPARE(saved.count(), 0);
    QVERIFY(!QFile::exists(m_path));
    QCOMPARE(warnings.lines.size(), 1);
    QVERIFY2(warnings.lines.at(0).contains(u"not being saved"_s), qPrintable(warnings.lines.at(0)));
}

void NoteStoreTest::failedWriteIsShownAndRetriedWithBackOff()
{
    auto store = makeStore();
    QSignalSpy saved(store.get(), &NoteStore::saved);
    QSignalSpy failure(store.get(), &NoteStore::saveFailureChanged);
    const QString folder = QFileInfo(m_path).absolutePath();
    QVERIFY(QDir(folder).removeRecursively());
    writeFile(folder, "blocks the folder");

    const Note n = store->createNote();
    {
        WarningCapture warnings;
        m_time->advance(500);
        QCOMPARE(failure.count(), 1);
        const QString reason = store->saveFailure();
        QVERIFY2(reason.contains(folder), qPrintable(reason));
        QCOMPARE(failure.at(0).at(0).toString(), reason);
        // Tried again by itself, each pause longer than the one before.
        m_time->delays.clear();
        for (const qint64 pause : {1000, 2000, 4000, 8000, 15000, 30000, 30000})
            m_time->advance(pause);
        QCOMPARE(m_time->delays, (QList<qint64>{2000, 4000, 8000, 15000, 30000, 30000, 30000}));
        // A change tries again soon, as usual.
        store->update(n.id, u"second try"_s);
        m_time->advance(500);
        QCOMPARE(saved.count(), 0);
        QVERIFY(store->hasPendingSave());
        QVERIFY(store->hasUnsavedChanges());
        QCOMPARE(failure.count(), 1);
        QCOMPARE(warnings.lines.size(), 1); // said once, not on every attempt
    }
    QVERIFY(QFile::remove(folder));
    m_time->advance(30000); // the next retry, with no change at all
    QCOMPARE(saved.count(), 1);
    QCOMPARE(notesInFile(m_path).value(0).content, u"second try"_s);
    QCOMPARE(store->saveFailure(), QString());
    QCOMPARE(failure.count(), 2);
    QVERIFY(!store->hasUnsavedChanges());
    QVERIFY(!store->hasPendingSave());

    // After success, the pauses start from the beginning again.
    QVERIFY(QDir(folder).removeRecursively());
    writeFile(folder, "blocks the folder again");
    m_time->delays.clear();
    store->update(n.id, u"third"_s);
    m_time->advance(500);
    m_time->advance(1000);
    QCOMPARE(m_time->delays.mid(2), (QList<qint64>{1000, 2000}));
}

void NoteStoreTest::savesAtMostTheCeilingAfterTheFirstChange_data()
{
    QTest::addColumn<QList<qint64>>("changes"); // ms
    QTest::addColumn<QList<qint64>>("saves");   // ms
    QTest::newRow("one change") << QList<qint64>{0} << QList<qint64>{500};
    QTest::newRow("pauses longer than the delay") << QList<qint64>{0, 700, 1400} << QList<qint64>{500, 1200, 1900};
    QList<qint64> steady;
    for (qint64 t = 0; t < 5000; t += 100)
        steady << t;
    QTest::newRow("steady typing, 10 a second") << steady << QList<qint64>{2000, 4000, 5400};
    QTest::newRow("a change just before the ceiling")
        << QList<qint64>{0, 400, 800, 1200, 1600, 1999} << QList<qint64>{2000};
    QTest::newRow("a change at the ceiling")
        << QList<qint64>{0, 400, 800, 1200, 1600, 2000} << QList<qint64>{2000, 2500};
}

void NoteStoreTest::savesAtMostTheCeilingAfterTheFirstChange()
{
    QFETCH(QList<qint64>, changes);
    QFETCH(QList<qint64>, saves);
    seed({kFirst});
    auto store = makeStore();
    QList<qint64> seen;
    qint64 now = 0;
    connect(store.get(), &NoteStore::saved, this, [&] { seen << now; });
    int i = 0;
    for (now = 0; now <= 10000; ++now) {
        if (now > 0)
            m_time->advance(1);
        while (i < changes.size() && changes.at(i) == now) {
            store->update(kFirst.id, QString::number(now));
            ++i;
        }
    }
    QCOMPARE(seen, saves);
    QCOMPARE(notesInFile(m_path).value(0).content, QString::number(changes.last()));
}

void NoteStoreTest::readOnlyFileIsReplacedAndStaysReadOnly()
{
    seed({kFirst});
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(m_path, readOnly));
    auto store = makeStore();
    QSignalSpy saved(store.get(), &NoteStore::saved);
    store->update(kFirst.id, u"saved anyway"_s);
    m_time->advance(500);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(notesInFile(m_path).value(0).content, u"saved anyway"_s);
    // The "User" flags tell what this user may do (root may write); the mode is the rest.
    const auto mode =
        QFile::permissions(m_path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    QCOMPARE(mode, readOnly);
    QCOMPARE(QDir(QFileInfo(m_path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"notes.json"});
}

void NoteStoreTest::rescueFileAtQuit_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::newRow("notes file cannot be replaced: beside it") << true;
    QTest::newRow("folder cannot be written: in the state folder") << false;
}

void NoteStoreTest::rescueFileAtQuit()
{
    QFETCH(bool, folderWritable);
    const QString folder = QFileInfo(m_path).absolutePath();
    const QString state = m_dir->filePath(u"state"_s);
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    auto store = makeStore();
    QCOMPARE(store->saveBeforeQuit(), QString()); // nothing to rescue

    // Root ignores file modes, so the faults are made of things in the way.
    if (folderWritable) {
        QVERIFY(QDir().mkpath(m_path)); // a folder where the file should be
    } else {
        QVERIFY(QDir(folder).removeRecursively());
        writeFile(folder, "a file where the folder should be");
    }
    const Note n = store->createNote();
    store->update(n.id, u"rescued ünïcödé"_s);
    m_time->advance(500);
    QVERIFY(!store->saveFailure().isEmpty());

    WarningCapture warnings;
    const QString rescue = store->saveBeforeQuit();
    const QString expected = (folderWritable ? folder : state + u"/Veltrop"_s) + u"/notes.json.unsaved-"_s;
    QVERIFY2(rescue.startsWith(expected), qPrintable(rescue));
    QCOMPARE(rescue.mid(expected.size()), u"20230308T202640Z"_s);
    QCOMPARE(notesInFile(rescue), store->notes());
    QVERIFY2(warnings.lines.join('\n').contains(rescue), qPrintable(warnings.lines.join('\n')));
    // Asked again with nothing new: the same file, not another.
    QCOMPARE(store->saveBeforeQuit(), rescue);
    // A later change goes to a new file; the first is never overwritten.
    store->update(n.id, u"later"_s);
    const QString second = store->saveBeforeQuit();
    QCOMPARE(second, rescue + u"-2"_s);
    QCOMPARE(notesInFile(second).value(0).content, u"later"_s);
    QCOMPARE(notesInFile(rescue).value(0).content, u"rescued ünïcödé"_s);
    if (folderWritable) // no half-written file left behind by the failed saves
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QFileInfo(rescue).fileName(), QFileInfo(second).fileName()}));
    qunsetenv("XDG_STATE_HOME");
}

void NoteStoreTest::symlinkedFileIsWrittenThrough()
{
    // Some keep the notes in a synced folder and link them in.
    const QString target = m_dir->filePath(u"synced/notes.json"_s);
    writeFile(target, *notesfile::encode({kFirst}));
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QVERIFY(QFile::link(target, m_path));
    auto store = makeStore();
    QCOMPARE(store->notes(), QList<Note>{kFirst});
    store->update(kFirst.id, u"through the link"_s);
    m_time->advance(500);
    QVERIFY(QFileInfo(m_path).isSymLink());
    QCOMPARE(notesInFile(target).value(0).content, u"through the link"_s);
}

void NoteStoreTest::defaultStoreUsesTheDataFolder()
{
    // Point the data folder at the temporary one; the real one is never touched.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->path()));
    const QString expected = m_dir->filePath(u"Veltrop/notes.json"_s);
    QCOMPARE(NoteStore::defaultSaveFilePath(), expected);
    NoteStore store(NoteStore::defaultSaveFilePath());
    QCOMPARE(store.saveFilePath(), expected);
    QVERIFY(QFileInfo(expected).absoluteDir().exists());
    QVERIFY(store.notes().isEmpty());
}

QTEST_GUILESS_MAIN(NoteStoreTest)
#include "tst_NoteStore.moc"
