// SPDX-License-Identifier: GPL-3.0-or-later
// The store sharing its notes file with other programs: merging what they
// write, never merging its own writes, and keeping deleted notes.
#include "models/DeletedNotes.h"
#include "models/NoteStore.h"
#include "models/NotesFile.h"
#include "models/NotesFileWatcher.h"
#include "models/WrittenVersions.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Both values sit behind shared pointers, so a test can still move time after the clock itself has
// been handed to a store. now() counts seconds and monotonicMs() milliseconds; they advance
// separately, and a test that needs both to pass must move both.
class ManualClock final : public StoreClock
{
public:
    ManualClock(std::shared_ptr<double> t, std::shared_ptr<qint64> ms)
        : m_t(std::move(t))
        , m_ms(std::move(ms))
    {
    }
    double now() const override { return *m_t; }
    qint64 monotonicMs() const override { return *m_ms; }

private:
    std::shared_ptr<double> m_t;
    std::shared_ptr<qint64> m_ms;
};

// A timer that fires only when the test says so.
struct TimerState
{
    // Replaced by each start(), so the callback of the latest start is the one that runs.
    std::function<void()> fire;
    bool pending = false;
    // Counts restarts as well as first starts, which lets a test see that a second event began the
    // wait again.
    int starts = 0;
    // Does nothing unless a start is pending. A test that fires and then finds the file saved has
    // therefore also shown that the save had been asked for.
    void fireNow()
    {
        if (!pending)
            return;
        // Cleared before the callback runs, because the callback may start the timer again and
        // that new start must stay pending. The callback is run from a copy for the same reason: a
        // restart replaces fire, which would otherwise be the function now running.
        pending = false;
        auto f = fire;
        f();
    }
};

// Keeps its state in a TimerState shared with the test, which can still fire it after a store or
// watcher has taken ownership of the timer.
class ManualTimer final : public SaveTimer
{
public:
    explicit ManualTimer(std::shared_ptr<TimerState> s)
        : m_s(std::move(s))
    {
    }
    // The delay is ignored. A start while one is pending replaces the callback, so several starts
    // in a row still lead to one firing.
    void start(std::chrono::milliseconds, std::function<void()> fire) override
    {
        m_s->fire = std::move(fire);
        m_s->pending = true;
        ++m_s->starts;
    }
    // The callback stays stored, but fireNow() skips it while pending is false.
    void cancel() override { m_s->pending = false; }
    bool isPending() const override { return m_s->pending; }

private:
    std::shared_ptr<TimerState> m_s;
};

// A file that cannot be opened reads the same as an empty one. Where a saved empty list is meant,
// compare with "[]" instead.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Written as another program that saves atomically would: a new file renamed over the old.
void replaceFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Until commit() the old bytes stand under this name, so a reader finds the old file or the
    // new one, not a part of either.
    QVERIFY(f.commit());
}

void writeNotes(const QString &path, const QList<Note> &notes)
{
    replaceFile(path, *notesfile::encode(notes));
}

QList<Note> notesInFile(const QString &path)
{
    // Bytes that do not decode give an empty list, so a match with a list that has notes also
    // shows that the file was readable.
    return notesfile::decode(readFile(path)).value_or(QList<Note>());
}

// Each call makes a new id, so two notes with the same text are still different notes.
Note note(const QString &text, double at = 100)
{
    return Note(QUuid::createUuid(), text, NoteColor::Default, at, at);
}

// Keeps the order of the list, so comparing contents checks the places of the notes as well as
// their texts.
QStringList contents(const QList<Note> &notes)
{
    QStringList out;
    for (const Note &n : notes)
        out << n.content;
    return out;
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and again for each data row,
// so no row sees the files or the time of another. A slot ending in _data supplies the rows for
// the test of the same name.
class NotesSyncTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void ownSavesAreNotMerged();
    void burstOfWritesMergesOnce();
    void pendingSaveNeverWritesOverAnExternalChange();
    void unreadableFileIsKeptAsideAndNeverMerged();
    void emptyOrMissingFileGetsOursBack_data();
    void emptyOrMissingFileGetsOursBack();
    void mergeSignalsWhatArrivedAndWhatWent();
    void mergeNamesEachChangedNote();

    void deletedNoteIsKeptBesideAndRestoredInPlace();
    void deletedFileKeepsNotesFileFormat();
    void deletedNotesArePrunedAfterThirtyDays();
    void deletedOnDiskIsRecoverable();

    void realWatcherSeesAtomicReplacements();
    void removedFolderIsWatchedAgain();

    void slowWriterIsWaitedFor_data();
    void slowWriterIsWaitedFor();
    void staleCopyNeverUndoesAnEdit_data();
    void staleCopyNeverUndoesAnEdit();
    void versionsAreRememberedThirtyDays_data();
    void versionsAreRememberedThirtyDays();
    void duplicateIdsGetNewIds_data();
    void duplicateIdsGetNewIds();
    void deletedListSurvivesAFullDisk();

private:
    std::unique_ptr<NoteStore> makeStore();
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::shared_ptr<double> m_now;
    std::shared_ptr<qint64> m_ms;
    // Drives the store's saves. It is kept apart from m_settle so that a test can choose whether
    // the save or the watcher comes first.
    std::shared_ptr<TimerState> m_save;
    std::shared_ptr<TimerState> m_settle;
};

void NotesSyncTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(u"Veltrop/notes.json"_s);
    // Needed before the first writeNotes(), since QSaveFile does not create missing folders.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // The restore test expects this very number as the time of deletion, so change both together.
    m_now = std::make_shared<double>(700000000);
    m_ms = std::make_shared<qint64>(1000);
    m_save = std::make_shared<TimerState>();
    m_settle = std::make_shared<TimerState>();
}

void NotesSyncTest::cleanup()
{
    m_dir.reset();
}

// Stores made in one test share the file, the clock and the save timer, so a second store stands
// for the next run of the program. With two alive, fireNow() runs the save that was started last.
std::unique_ptr<NoteStore> NotesSyncTest::makeStore()
{
    return std::make_unique<NoteStore>(m_path, std::make_unique<ManualClock>(m_now, m_ms),
                                       std::make_unique<ManualTimer>(m_save));
}

void NotesSyncTest::ownSavesAreNotMerged()
{
    const Note a = note(u"apples"_s);
    writeNotes(m_path, {a});
    auto store = makeStore();
    NotesFileWatcher watcher(store.get(), std::make_unique<ManualTimer>(m_settle));
    store->update(a.id, u"apples and pears"_s);
    m_save->fireNow();
    QCOMPARE(contents(notesInFile(m_path)), QStringList{u"apples and pears"_s});

    // Made after the update and its save, so that signals from those are not counted.
    QSignalSpy changes(store.get(), &NoteStore::notesAboutToChange);
    watcher.noteChange(); // what the file system watcher says after our save
    m_settle->fireNow();
    // The file holds what the store itself wrote. Reading it back must neither touch the list nor
    // ask for a save, or each save could set off another.
    QCOMPARE(changes.count(), 0);
    QVERIFY(!store->hasPendingSave());
}

void NotesSyncTest::burstOfWritesMergesOnce()
{
    const Note a = note(u"apples"_s);
    writeNotes(m_path, {a});
    auto store = makeStore();
    NotesFileWatcher watcher(store.get(), std::make_unique<ManualTimer>(m_settle));
    QSignalSpy changes(store.get(), &NoteStore::notesChanged);

    // A sync tool writes twice in a row: half the file, then all of it.
    const Note b = note(u"bread"_s);
    // Twenty bytes are too few for even one id of 36 characters, so this part cannot be decoded as
    // notes.
    replaceFile(m_path, notesfile::encode({b, a})->left(20));
    watcher.noteChange();
    writeNotes(m_path, {b, a});
    watcher.noteChange();
    // Each notice starts the same timer again, so two changes leave one look at the file, taken
    // when the second write is complete.
    QCOMPARE(m_settle->starts, 2);
    QVERIFY(watcher.isSettling());
    QCOMPARE(changes.count(), 0);
    m_settle->fireNow();
    QCOMPARE(changes.count(), 1);
    QCOMPARE(store->notes(), (QList<Note>{b, a}));
    // Nothing else to write: the file already holds the merge.
    QVERIFY(!store->hasPendingSave());
    const QStringList files = QDir(QFileInfo(m_path).absolutePath()).entryList(QDir::Files);
    // A copy set aside as unreadable would show up here, and would mean that the half file had
    // been judged before the writes settled.
    QCOMPARE(files, QStringList{u"notes.json"_s});
}

void NotesSyncTest::pendingSaveNeverWritesOverAnExternalChange()
{
    const Note a = note(u"apples"_s);
    const Note b = note(u"bread"_s);
    writeNotes(m_path, {a, b});
    auto store = makeStore();
    store->update(a.id, u"apples, 3 kg"_s); // waiting to be saved
    const Note c = note(u"from the laptop"_s);
    Note bDisk = b;
    bDisk.content = u"bread, rye"_s;
    writeNotes(m_path, {c, a, bDisk});
    // The save comes before any watcher noticed.
    m_save->fireNow();
    // Each side wins where it alone made a change. The new note c comes in at the front, a keeps
    // the text typed here because the disk still has the old one, and b takes the disk's text
    // because it was not edited here.
    QCOMPARE(contents(notesInFile(m_path)), (QStringList{u"from the laptop"_s, u"apples, 3 kg"_s, u"bread, rye"_s}));
    QCOMPARE(contents(store->notes()), contents(notesInFile(m_path)));
}

void NotesSyncTest::unreadableFileIsKeptAsideAndNeverMerged()
{
    const Note a = note(u"apples"_s);
    writeNotes(m_path, {a});
    auto store = makeStore();
    NotesFileWatcher watcher(store.get(), std::make_unique<ManualTimer>(m_settle));
    replaceFile(m_path, "[{\"id\": broken");
    watcher.noteChange();
    m_settle->fireNow();
    // A file that cannot be decoded is not the same as a file without notes: taking it for an
    // empty list would have deleted a.
    QCOMPARE(store->notes(), QList<Note>{a});
    // Perhaps a write under way: left alone until it has stayed so a while.
    QVERIFY(!store->hasPendingSave());
    *m_ms += NoteStore::kSettleWait.count();
    // The wait is measured on the monotonic clock, so moving m_now would not end it. The store has
    // to look at the file again to find that the time is up.
    store->absorbExternalChanges();
    // Then saved at once, the broken file kept aside first.
    QVERIFY(store->hasPendingSave());
    m_save->fireNow();
    QCOMPARE(notesInFile(m_path), QList<Note>{a});
    // The end of the name is chosen by the store, hence the pattern. Just one copy is expected,
    // although the file was looked at more than once.
    const QStringList kept = QDir(QFileInfo(m_path).absolutePath()).entryList({u"notes.json.unreadable-*"_s});
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readFile(QFileInfo(m_path).absolutePath() + u'/' + kept.first()), QByteArray("[{\"id\": broken"));
}

void NotesSyncTest::emptyOrMissingFileGetsOursBack_data()
{
    QTest::addColumn<bool>("remove");
    QTest::newRow("emptied") << false;
    QTest::newRow("removed") << true;
}

void NotesSyncTest::emptyOrMissingFileGetsOursBack()
{
    QFETCH(bool, remove);
    const Note a = note(u"apples"_s);
    writeNotes(m_path, {a});
    auto store = makeStore();
    NotesFileWatcher watcher(store.get(), std::make_unique<ManualTimer>(m_settle));
    if (remove)
        QVERIFY(QFile::remove(m_path));
    else
        replaceFile(m_path, QByteArray());
    watcher.noteChange();
    m_settle->fireNow();
    QCOMPARE(store->notes(), QList<Note>{a});
    // A removed file needs no wait, as nobody can be halfway through writing it. In that row the
    // save fired below must already have been asked for when the watcher settled.
    if (!remove) {
        // An emptied file may be a slow writer's: left as it is a while.
        QVERIFY(!store->hasPendingSave());
        *m_ms += NoteStore::kSettleWait.count();
        store->absorbExternalChanges();
    }
    m_save->fireNow();
    QCOMPARE(notesInFile(m_path), QList<Note>{a});
}

void NotesSyncTest::mergeSignalsWhatArrivedAndWhatWent()
{
    const Note a = note(u"apples"_s);
    const Note b = note(u"bread"_s);
    writeNotes(m_path, {a, b});
    auto store = makeStore();
    // This alone changes the outcome for a. Its text was not edited here, and without the mark the
    // disk's version would simply replace it, as happens in mergeNamesEachChangedNote().
    store->setEditing(a.id, true);
    QSignalSpy merged(store.get(), &NoteStore::externalChangesMerged);
    Note aDisk = a;
    aDisk.content = u"apples and pears"_s;
    const Note c = note(u"cheese"_s);
    writeNotes(m_path, {c, aDisk});
    store->absorbExternalChanges();
    QCOMPARE(merged.count(), 1);
    const auto added = merged.at(0).at(0).value<QList<QUuid>>();
    const auto removed = merged.at(0).at(1).value<QList<QUuid>>();
    // a is being typed in: ours stays, the disk's text comes as a copy.
    QCOMPARE(contents(store->notes()), (QStringList{u"cheese"_s, u"apples and pears"_s, u"apples"_s}));
    QCOMPARE(store->notes().at(2).id, a.id);
    // The copy has a new id, stands directly above the note it came from and counts as added. The
    // note a itself is in neither list.
    QCOMPARE(added, (QList<QUuid>{c.id, store->notes().at(1).id}));
    QCOMPARE(removed, QList<QUuid>{b.id});
    // The file has the disk's text under a's id and lacks the copy, so the merged list still has
    // to be written.
    QVERIFY(store->hasPendingSave());
    m_save->fireNow();
    QCOMPARE(notesInFile(m_path), store->notes());
}

void NotesSyncTest::mergeNamesEachChangedNote()
{
    const Note a = note(u"apples"_s);
    const Note b = note(u"bread"_s);
    const Note c = note(u"cheese"_s);
    const Note d = note(u"dates"_s);
    writeNotes(m_path, {a, b, c, d});
    auto store = makeStore();
    QStringList seen;
    // The note is looked up while the signal is being sent, so the store must already hold the
    // merged state by then. A deleted note is named too, and the lookup finds nothing.
    connect(store.get(), &NoteStore::noteChanged, this, [&](const QUuid &id) {
        // What an observer reads when it is told.
        const auto n = store->note(id);
        seen << (n ? u"%1 %2"_s.arg(n->content, rawValue(n->noteColor)) : u"gone"_s);
    });

    // Elsewhere: a's text and b's colour changed, c deleted, e added; d untouched.
    Note aDisk = a;
    aDisk.content = u"apples and pears"_s;
    Note bDisk = b;
    bDisk.noteColor = NoteColor::Graphite;
    const Note e = note(u"eggs"_s);
    writeNotes(m_path, {e, aDisk, bDisk, d});
    store->absorbExternalChanges();
    QCOMPARE(store->notes(), (QList<Note>{e, aDisk, bDisk, d}));
    // The order of the signals is not being tested, so the texts are sorted before comparing.
    seen.sort();
    QCOMPARE(seen, (QStringList{u"apples and pears default"_s, u"bread graphite"_s, u"eggs default"_s, u"gone"_s}));

    // A file that changed nothing names nothing.
    seen.clear();
    // The extra newline makes the bytes differ while the notes stay equal, so it is the comparison
    // of notes that must keep the store silent.
    replaceFile(m_path, *notesfile::encode(store->notes()) + "\n");
    store->absorbExternalChanges();
    QCOMPARE(seen, QStringList{});
}

void NotesSyncTest::deletedNoteIsKeptBesideAndRestoredInPlace()
{
    const Note a = note(u"apples"_s, 1);
    const Note b = note(u"bread"_s, 2);
    const Note c = note(u"cheese"_s, 3);
    writeNotes(m_path, {a, b, c});
    auto store = makeStore();
    store->deleteNote(b.id);
    m_save->fireNow();
    QCOMPARE(notesInFile(m_path), (QList<Note>{a, c}));

    // Another note arrives at the front meanwhile; b still goes back before c.
    store->createNote();
    DeletedNotes *deleted = store->deletedNotes();
    const auto entry = deleted->take(b.id);
    QVERIFY(entry);
    QCOMPARE(entry->note, b);
    QCOMPARE(entry->deletedAt, 700000000.0);
    QCOMPARE(entry->index, 1);
    // The index alone would no longer do. With the new note in front the list is new, a, c, and
    // index 1 would put b before a; the id of the note that followed it still gives the right
    // place.
    QCOMPARE(entry->before, c.id);
    QVERIFY(store->restoreNote(*entry));
    // mid(1) leaves out the note created in the meantime, which stays at the front.
    QCOMPARE(store->notes().mid(1), (QList<Note>{a, b, c}));
    QVERIFY(!store->restoreNote(*entry)); // never twice
    QVERIFY(deleted->entries().isEmpty());
    m_save->fireNow();
    QCOMPARE(notesInFile(m_path).mid(1), (QList<Note>{a, b, c}));
}

void NotesSyncTest::deletedFileKeepsNotesFileFormat()
{
    // Line breaks, quotes, slashes and characters beyond ASCII are where JSON writers differ in
    // escaping, and 12.5 checks that a fraction of a second survives.
    const Note a = note(u"line\nwith \"quotes\" and / and émoji 🎉"_s, 12.5);
    writeNotes(m_path, {a});
    auto store = makeStore();
    store->deleteNote(a.id);
    m_save->fireNow();

    const QByteArray notesBytes = readFile(m_path);
    QCOMPARE(notesBytes, QByteArray("[]"));
    const QByteArray bytes = readFile(QFileInfo(m_path).absolutePath() + u"/deleted.json"_s);
    // A reader of the notes file reads the deleted notes as notes.
    QCOMPARE(notesfile::decode(bytes), QList<Note>{a});
    const QJsonArray array = QJsonDocument::fromJson(bytes).array();
    QCOMPARE(array.size(), 1);
    // QJsonObject returns its keys sorted, so this is not their order in the file. The members
    // added to a deleted note are before, deletedAt and index.
    QCOMPARE(array.at(0).toObject().keys(), (QStringList{u"before"_s, u"content"_s, u"createdAt"_s, u"deletedAt"_s,
                                                         u"id"_s, u"index"_s, u"noteColor"_s, u"updatedAt"_s}));
    // The note's own members are written exactly as in the notes file.
    const QByteArray asNote = *notesfile::encode({a});
    // The last two bytes close the object and the array. They are cut off because in the deleted
    // list the added members follow at that point.
    QVERIFY(bytes.startsWith(asNote.left(asNote.size() - 2)));

    // Restored, the note goes back with its five members only.
    auto again = makeStore();
    // This store was made after the deletion, so its entry comes from deleted.json and shows that
    // a note can be restored in a later run.
    const auto entry = again->deletedNotes()->take(a.id);
    QVERIFY(entry);
    QVERIFY(again->restoreNote(*entry));
    m_save->fireNow();
    QCOMPARE(readFile(m_path), asNote);
    QCOMPARE(readFile(QFileInfo(m_path).absolutePath() + u"/deleted.json"_s), QByteArray("[]"));
}

void NotesSyncTest::deletedNotesArePrunedAfterThirtyDays()
{
    const Note a = note(u"old"_s);
    const Note b = note(u"newer"_s);
    writeNotes(m_path, {a, b});
    auto store = makeStore();
    store->deleteNote(a.id);
    *m_now += 10 * 86400;
    store->deleteNote(b.id);
    *m_now += 20 * 86400 - 1;
    // a was deleted at day 0 and b at day 10. One second short of day 30 both are kept; two
    // seconds later a is past its thirty days while b is 20 days old.
    QCOMPARE(store->deletedNotes()->entries().size(), 2);
    *m_now += 2;
    // No timer fires in this test, so the age must be judged when the entries are asked for.
    const auto left = store->deletedNotes()->entries();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().note, b);
    // Pruned on disk too, also when read by a new store.
    auto later = makeStore();
    QCOMPARE(later->deletedNotes()->entries().size(), 1);
    // The save timer was not fired either, so the deleted list reaches the disk without waiting
    // for the notes to be saved.
    QCOMPARE(notesfile::decode(readFile(QFileInfo(m_path).absolutePath() + u"/deleted.json"_s)), QList<Note>{b});
}

void NotesSyncTest::deletedOnDiskIsRecoverable()
{
    const Note a = note(u"apples"_s);
    const Note b = note(u"bread"_s);
    writeNotes(m_path, {a, b});
    auto store = makeStore();
    writeNotes(m_path, {a});
    store->absorbExternalChanges();
    QCOMPARE(store->notes(), QList<Note>{a});
    QVERIFY(!store->hasPendingSave()); // the file holds it already
    // A note that went missing from the file is kept just like one deleted here, so a deletion
    // made by another program can be undone too.
    QCOMPARE(store->deletedNotes()->entries().size(), 1);
    QCOMPARE(store->deletedNotes()->entries().first().note, b);
}

void NotesSyncTest::realWatcherSeesAtomicReplacements()
{
    const Note a = note(u"apples"_s);
    writeNotes(m_path, {a});
    // Made without the manual clock and timers, so real time passes here and the results have to
    // be waited for.
    auto store = std::make_unique<NoteStore>(m_path);
    NotesFileWatcher watcher(store.get());
    QVERIFY(watcher.watchedPaths().contains(QFileInfo(m_path).absoluteFilePath()));
    const Note b = note(u"bread"_s);
    writeNotes(m_path, {b, a});
    // QTRY_COMPARE runs the event loop while it waits. Without that, neither the file system's
    // notices nor the settle timer would be delivered.
    QTRY_COMPARE(store->notes(), (QList<Note>{b, a}));
    // The file was replaced; the next replacement is seen as well.
    const Note c = note(u"cheese"_s);
    // QFileSystemWatcher stops watching a file once it has been replaced, so this second write is
    // seen only if the path was added again after the first.
    writeNotes(m_path, {c, b, a});
    QTRY_COMPARE(store->notes(), (QList<Note>{c, b, a}));
    // A change written in place is seen too.
    Note cEdited = c;
    cEdited.content = u"cheese, aged"_s;
    {
        // The inner block closes the file, and so flushes it, before the waiting starts.
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(*notesfile::encode({cEdited, b, a}));
    }
    QTRY_COMPARE(store->notes().first().content, u"cheese, aged"_s);
}

void NotesSyncTest::removedFolderIsWatchedAgain()
{
    const Note a = note(u"apples"_s);
    writeNotes(m_path, {a});
    auto store = std::make_unique<NoteStore>(m_path);
    NotesFileWatcher watcher(store.get());
    const QString folder = QFileInfo(m_path).absolutePath();
    // Removed, then made again by another program with its notes in it.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkpath(folder));
    const Note b = note(u"bread"_s);
    writeNotes(m_path, {b, a});
    // The event loop has not run since the folder was removed, so the watcher learns of the
    // removal when the folder is already back.
    QTRY_COMPARE(store->notes(), (QList<Note>{b, a}));
    // And changes after that are seen as well.
    const Note c = note(u"cheese"_s);
    writeNotes(m_path, {c, b, a});
    // A second change shows that the new folder is really being watched, and not just looked at
    // once.
    QTRY_COMPARE(store->notes(), (QList<Note>{c, b, a}));
}

// Written in place, as a program that truncates the file and then fills it does.
void writeInPlace(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

void NotesSyncTest::slowWriterIsWaitedFor_data()
{
    QTest::addColumn<int>("partLength"); // what the writer has written when it pauses
    QTest::newRow("truncated, then filled") << 0;
    // Forty bytes end inside the first note and do not decode, while 0 leaves an empty file. Both
    // have to count as a write that is not finished.
    QTest::newRow("half written, then filled") << 40;
}

void NotesSyncTest::slowWriterIsWaitedFor()
{
    QFETCH(int, partLength);
    const Note a = note(u"apples"_s);
    writeNotes(m_path, {a});
    auto store = makeStore();
    store->update(a.id, u"apples, 3 kg"_s); // waiting to be saved
    const Note b = note(u"from the other program"_s);
    const QByteArray theirs = *notesfile::encode({b, a});
    writeInPlace(m_path, theirs.left(partLength));

    // Neither merged nor written over while it may still be written, however often asked.
    for (int step = 0; step < 5; ++step) {
        store->absorbExternalChanges();
        m_save->fireNow();
        // These checks run 0, 500, 1000, 1500 and 2000 ms after the first look.
        QCOMPARE(readFile(m_path), theirs.left(partLength));
        QCOMPARE(contents(store->notes()), QStringList{u"apples, 3 kg"_s});
        // Firing cleared the pending state, so a store that puts its save off must start the timer
        // again. Otherwise the edit would wait with nothing left to save it.
        QVERIFY(store->hasPendingSave());
        *m_ms += 500; // 2.5 s in all, still short of the wait
    }
    writeInPlace(m_path, theirs);
    m_save->fireNow();
    // Once the file decodes, the merge needs no further wait. The disk still has a's old text, so
    // the edit made here stays.
    QCOMPARE(contents(store->notes()), (QStringList{u"from the other program"_s, u"apples, 3 kg"_s}));
    QCOMPARE(contents(notesInFile(m_path)), contents(store->notes()));
    QVERIFY(!store->hasUnsavedChanges());
}

void NotesSyncTest::staleCopyNeverUndoesAnEdit_data()
{
    QTest::addColumn<int>("daysLater");
    QTest::addColumn<QStringList>("expected");
    // Remembered: the old copy is known as ours, and nothing of it is news.
    QTest::newRow("the same day") << 0 << QStringList{u"new note"_s, u"apples, 3 kg"_s, u"bread"_s};
    // Forgotten: it cannot be told from news, so both texts are kept.
    QTest::newRow("after the versions are forgotten")
        << 31 << QStringList{u"new note"_s, u"apples"_s, u"apples, 3 kg"_s, u"bread"_s};
}

void NotesSyncTest::staleCopyNeverUndoesAnEdit()
{
    QFETCH(int, daysLater);
    QFETCH(QStringList, expected);
    const Note a = note(u"apples"_s);
    const Note b = note(u"bread"_s);
    writeNotes(m_path, {a, b});
    auto store = makeStore();
    // These bytes were written by the test and not by a save, so the store must also remember
    // versions it has merely read or replaced.
    const QByteArray oldCopy = readFile(m_path);
    *m_now += 60;
    store->update(a.id, u"apples, 3 kg"_s);
    const Note made = store->createNote();
    store->update(made.id, u"new note"_s);
    m_save->fireNow();
    QCOMPARE(contents(notesInFile(m_path)), (QStringList{u"new note"_s, u"apples, 3 kg"_s, u"bread"_s}));

    *m_now += daysLater * 24.0 * 3600;
    QSignalSpy merged(store.get(), &NoteStore::externalChangesMerged);
    replaceFile(m_path, oldCopy); // a sync tool takes the other machine's file
    store->absorbExternalChanges();
    // On the same day the list in memory does not change, yet a save must be pending, because the
    // file now holds the old copy.
    m_save->fireNow();
    // The old copy lacks the new note, but that is not taken for a deletion in either row. After
    // 31 days "apples" comes back as a separate note above the edited one.
    QCOMPARE(contents(store->notes()), expected);
    QCOMPARE(contents(notesInFile(m_path)), expected);
    QCOMPARE(merged.size(), daysLater == 0 ? 0 : 1);
}

void NotesSyncTest::versionsAreRememberedThirtyDays_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<bool>("known");
    QTest::newRow("a day later") << 1.0 << true;
    // This row and the next lie a day on either side of the limit; what happens at exactly thirty
    // days is left open.
    QTest::newRow("29 days later") << 29.0 << true;
    QTest::newRow("31 days later") << 31.0 << false;
}

void NotesSyncTest::versionsAreRememberedThirtyDays()
{
    QFETCH(double, days);
    QFETCH(bool, known);
    // init() does not make the state folder, so save() has to create it.
    const QString path = m_dir->filePath(u"state/versions.json"_s);
    const Note a = note(u"apples"_s);
    Note edited = a;
    edited.content = u"apples, 3 kg"_s;
    const QByteArray file = *notesfile::encode({a});
    {
        WrittenVersions versions(path, [this] { return *m_now; });
        versions.recordNotes({a}, {});
        versions.recordFile(file);
        QVERIFY(versions.save().isEmpty());
    }
    *m_now += days * 24 * 3600;
    // Read back by the next run.
    WrittenVersions versions(path, [this] { return *m_now; });
    QCOMPARE(versions.knows(a), known);
    QCOMPARE(versions.knowsFile(file), known);
    // The edited note has the same id and times as a and differs in its text alone, so knowing a
    // note's id is not enough to know the version.
    QVERIFY(!versions.knows(edited));
    QVERIFY(!versions.knowsFile(*notesfile::encode({edited})));
}

void NotesSyncTest::duplicateIdsGetNewIds_data()
{
    QTest::addColumn<QList<int>>("idOf"); // each note's id, by number
    QTest::addColumn<bool>("atStart");    // in the file at start, or arriving while running
    QTest::newRow("two with one id, at start") << QList<int>{0, 0} << true;
    // Read as four notes: the first, third and fourth share one id and the second has the other.
    // The copies are apart, so comparing neighbours would not find them.
    QTest::newRow("three with one id, apart, at start") << QList<int>{0, 1, 0, 0} << true;
    QTest::newRow("two pairs, at start") << QList<int>{0, 1, 1, 0} << true;
    QTest::newRow("two with one id, arriving") << QList<int>{0, 0} << false;
    QTest::newRow("three with one id, apart, arriving") << QList<int>{0, 1, 0, 0} << false;
}

void NotesSyncTest::duplicateIdsGetNewIds()
{
    QFETCH(QList<int>, idOf);
    QFETCH(bool, atStart);
    const QList<QUuid> ids{QUuid::createUuid(), QUuid::createUuid()};
    QList<Note> written;
    for (int i = 0; i < idOf.size(); ++i)
        written << Note(ids.at(idOf.at(i)), u"note %1"_s.arg(i), NoteColor::Default, 100 + i, 100 + i);
    const Note here = note(u"here before"_s);
    writeNotes(m_path, atStart ? written : QList<Note>{here});
    auto store = makeStore();
    if (!atStart) {
        writeNotes(m_path, written + QList<Note>{here});
        store->absorbExternalChanges();
    }
    // The rows at start make no change of their own, so the store must ask for this save itself
    // once it has given out new ids.
    m_save->fireNow();

    QStringList texts;
    for (const Note &n : written)
        texts << n.content;
    if (!atStart)
        texts << here.content;
    QCOMPARE(contents(store->notes()), texts);
    QCOMPARE(contents(notesInFile(m_path)), texts);
    QSet<QUuid> unique;
    for (const Note &n : notesInFile(m_path))
        unique.insert(n.id);
    // The set drops repeated ids, so the sizes agree only when each note in the file has its own.
    QCOMPARE(unique.size(), texts.size());
    // The first of each keeps its id.
    QCOMPARE(store->notes().first().id, ids.at(idOf.first()));

    // Deleting one deletes that one only, and it can be had back.
    const Note gone = store->notes().first();
    store->deleteNote(gone.id);
    m_save->fireNow();
    // With a shared id, deleting one note could have taken the others along.
    QCOMPARE(notesInFile(m_path).size(), texts.size() - 1);
    QCOMPARE(store->deletedNotes()->entries().size(), 1);
    QCOMPARE(store->deletedNotes()->entries().first().note, gone);
}

// Files this process writes may not grow beyond `bytes` while it lives.
class FileSizeLimit
{
public:
    // RLIMIT_FSIZE holds for the whole process. A write beyond it raises SIGXFSZ, which by default
    // ends the process; when the signal is ignored the write fails with an error, much as on a
    // full disk.
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN); // a failed write, not the end of the process
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Only the soft limit is lowered. A process without privileges could not raise the hard
        // limit again, and lift() would fail.
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Lifts the limit also when a failed check returns from the test early, so that later tests
    // can write again.
    ~FileSizeLimit() { lift(); }
    void lift()
    {
        if (m_set)
            setrlimit(RLIMIT_FSIZE, &m_old);
        m_set = false;
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
};

void NotesSyncTest::deletedListSurvivesAFullDisk()
{
    QList<Note> notes;
    for (const char *text : {"one", "two", "three", "four and the longest of them all"})
        notes << note(QString::fromLatin1(text));
    writeNotes(m_path, notes);
    auto store = makeStore();
    for (int i = 0; i < 3; ++i) {
        store->deleteNote(notes.at(i).id);
        m_save->fireNow();
    }
    const QString deletedPath = store->deletedNotes()->filePath();
    const QByteArray threeDeleted = readFile(deletedPath);
    QCOMPARE(notesfile::decode(threeDeleted)->size(), 3);
    QVERIFY(store->saveFailure().isEmpty());
    QSignalSpy failures(store.get(), &NoteStore::saveFailureChanged);

    {
        // Room for the notes file, not for the longer list of deleted notes.
        FileSizeLimit full(rlim_t(threeDeleted.size() + 8));
        // The limit is eight bytes above the list of three, far too few for a fourth entry, while
        // the notes file needs just the two bytes of "[]".
        QVERIFY(full.isSet());
        store->deleteNote(notes.at(3).id);
        m_save->fireNow();
        // The list already on disk must outlive the failed write, as it may be the last copy of
        // those three notes.
        QCOMPARE(readFile(deletedPath), threeDeleted);
        QCOMPARE(notesInFile(m_path), QList<Note>{});
        QVERIFY(!store->saveFailure().isEmpty());
        QCOMPARE(failures.size(), 1);
        // The fourth note is not lost: it is still in memory, ready for the next try.
        QCOMPARE(store->deletedNotes()->entries().size(), 4);
        // Tried again later, and still not written over.
        QVERIFY(store->hasPendingSave());
        m_save->fireNow();
        QCOMPARE(readFile(deletedPath), threeDeleted);
        QVERIFY(store->hasPendingSave());
    }
    // The limit ended with the block, so the save still pending now succeeds.
    m_save->fireNow();
    QCOMPARE(notesfile::decode(readFile(deletedPath))->size(), 4);
    QVERIFY(store->saveFailure().isEmpty());
    // One signal when saving first failed and one when it worked again; the second failure in
    // between adds none.
    QCOMPARE(failures.size(), 2);
    // Unfinished new files have names that begin with a dot, so QDir::Hidden is needed for the
    // listing to show them.
    const QStringList left =
        QDir(QFileInfo(m_path).absolutePath()).entryList({u".*.new-*"_s}, QDir::Hidden | QDir::Files);
    QCOMPARE(left, QStringList{});
}

QTEST_GUILESS_MAIN(NotesSyncTest)
#include "tst_NotesSync.moc"
