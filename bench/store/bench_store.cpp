// SPDX-License-Identifier: GPL-3.0-or-later
// Times the notes file and the store on a generated file of 10,000 notes of
// about 600 characters each, next to the same work done with QJsonDocument.
// Prints the median of several runs.
#include "models/NoteMerge.h"
#include "models/NoteStore.h"
#include "models/NotesFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kNotes = 10000;
// Odd, so that index kRuns / 2 (4 of 0 to 8) is the true middle of the sorted samples.
constexpr int kRuns = 9;

// The fixed seed repeats the texts, colours and times on every run, but the ids come from
// createUuid and differ. The pieces mix accents, emoji, quotes, backslashes and a tab, so encoders
// must escape and decoders must handle multi-byte text.
QList<Note> generateNotes()
{
    const QStringList pieces = {
        u"# Einkaufsliste für Grüße"_s,
        u"- Milch, Käse & Brötchen"_s,
        u"café crème"_s,
        u"naïve façade"_s,
        u"\"quoted\" words"_s,
        u"a/b/c paths/like/this"_s,
        u"C:\\Users\\back\\slash"_s,
        u"🎉 party 😀"_s,
        u"**bold** and _italic_"_s,
        u"[link](https://example.org/a/b?c=d)"_s,
        u"- [ ] task to do"_s,
        u"Crème brûlée à la française"_s,
        u"tab\there"_s,
        u"1. first 2. second"_s,
        u"plain words of an ordinary sentence"_s,
        u"emoji 👩‍💻 with a joiner"_s,
        u"Remember to call the bank about the transfer."_s,
        u"Meeting notes from Tuesday"_s,
        u"the quick brown fox jumps over the lazy dog"_s,
        u"ideas for the weekend trip"_s,
        u"https://example.com/docs/page"_s,
        u"TODO: review the draft before Friday"_s,
    };
    std::mt19937 rng(20260101);
    std::uniform_int_distribution<qsizetype> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> breakEvery(0, 3);
    std::uniform_real_distribution<double> seconds(600000000.0, 790000000.0);
    QList<Note> notes;
    notes.reserve(kNotes);
    for (int i = 0; i < kNotes; ++i) {
        QString text;
        // size() counts UTF-16 units, not bytes or visible characters. The loop ends at the first
        // piece that reaches 600, so a note is a little longer than that.
        while (text.size() < 600) {
            text += pieces.at(pick(rng));
            text += breakEvery(rng) == 0 ? u"\n"_s : u" "_s;
        }
        const double created = seconds(rng);
        // Colours go round in eights, so allNoteColors() must hold at least eight. The added part
        // is positive, which keeps updatedAt later than createdAt.
        notes.append(Note(QUuid::createUuid(), text, allNoteColors().at(i % 8), created, created + seconds(rng) / 1e4));
    }
    return notes;
}

// Only the difference of two readings on the same thread means anything. Time spent waiting for
// the disk or in other threads is not in it.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Medians of wall time and of this thread's CPU time (the machine may be busy).
struct Timing
{
    double wall = 0;
    double cpu = 0;
};

// Calls the same work again and again, so whatever it captures carries over from run to run. The
// two series are sorted apart, so the wall and CPU medians may come from different runs. runs must
// be at least 1, or there is no middle element to read.
template <typename F> Timing measure(F &&work, int runs = kRuns)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        // Read before the wall clock starts, and again after it has been read, so the CPU clock
        // calls stay out of the wall time.
        const double c0 = cpuMs();
        t.start();
        work();
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(cpuMs() - c0);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

// QSaveFile writes to a temporary file and puts it in place on commit. If opening or writing
// fails, the chain stops before commit and the file already at path stays as it was.
bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The yardstick for notesfile::decode. Unreadable JSON gives an empty list, a missing field gives
// an empty or zero value, and an unknown colour becomes Default.
QList<Note> decodeWithQtJson(const QByteArray &bytes)
{
    QList<Note> notes;
    const QJsonArray array = QJsonDocument::fromJson(bytes).array();
    notes.reserve(array.size());
    for (const QJsonValue v : array) {
        const QJsonObject o = v.toObject();
        notes.append(Note(QUuid::fromString(o.value("id"_L1).toString()), o.value("content"_L1).toString(),
                          noteColorFromRawValue(o.value("noteColor"_L1).toString()).value_or(NoteColor::Default),
                          o.value("createdAt"_L1).toDouble(), o.value("updatedAt"_L1).toDouble()));
    }
    return notes;
}

// QUuid prints lower-case hex, hence toUpper for the id. QJsonObject keeps its keys sorted, so
// content comes first in the output whatever the order written here.
QByteArray encodeWithQtJson(const QList<Note> &notes)
{
    QJsonArray array;
    for (const Note &n : notes) {
        array.append(QJsonObject{{"id"_L1, n.id.toString(QUuid::WithoutBraces).toUpper()},
                                 {"content"_L1, n.content},
                                 {"noteColor"_L1, rawValue(n.noteColor)},
                                 {"createdAt"_L1, n.createdAt},
                                 {"updatedAt"_L1, n.updatedAt}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

void row(const char *what, Timing t, const char *note = "")
{
    std::printf("  %-44s %9.2f %9.2f  %s\n", what, t.wall, t.cpu, note);
}

} // namespace

// Checks both decoders, times the codec and its Qt counterpart, then times stores working on one
// shared path. The order matters: the timed writes replace that file, so the generated bytes are
// written back before a store is opened on it.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Declared before the stores, so it is destroyed after them and its directory outlives them.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString path = dir.filePath(u"notes.json"_s);

    const QList<Note> notes = generateNotes();
    const QByteArray bytes = *notesfile::encode(notes);
    qsizetype chars = 0;
    for (const Note &n : notes)
        chars += n.content.size();
    std::printf("bench_store: %d notes, %.0f characters each on average, file %.2f MB, median of %d runs\n", kNotes,
                double(chars) / kNotes, double(bytes.size()) / (1024.0 * 1024.0), kRuns);
    // Both decoders must give back equal notes, times included, before anything is timed; a fast
    // but wrong decoder would make the figures meaningless.
    if (notesfile::decode(bytes) != std::optional(notes) || decodeWithQtJson(bytes) != notes) {
        std::printf("decoded notes differ from the generated ones\n");
        return 1;
    }

    // Lives outside the lambda, so from the second run on the timing includes freeing the list of
    // the run before.
    std::optional<QList<Note>> decoded;
    const Timing decode = measure([&] { decoded = notesfile::decode(bytes); });
    QByteArray encoded;
    const Timing encode = measure([&] { encoded = *notesfile::encode(notes); });
    bool ok = true;
    // The write stands before && ok, so it still runs after an earlier failure, and one failure
    // keeps ok false to the end.
    const Timing encodeWrite = measure([&] { ok = writeAtomically(path, *notesfile::encode(notes)) && ok; });
    // Adds up over all runs, so the number printed at the end is kRuns times the title characters
    // of one pass.
    qsizetype titleChars = 0;
    const Timing titles = measure([&] {
        for (const Note &n : notes)
            titleChars += n.title().size();
    });

    QList<Note> reference;
    const Timing qtDecode = measure([&] { reference = decodeWithQtJson(bytes); });
    QByteArray qtEncoded;
    const Timing qtEncode = measure([&] { qtEncoded = encodeWithQtJson(notes); });
    const Timing qtEncodeWrite = measure([&] { ok = writeAtomically(path, encodeWithQtJson(notes)) && ok; });

    // The store on that file: one keystroke, and separately the write it leads to.
    writeAtomically(path, bytes);
    // The temporary store is built and destroyed within each run, so both are in the figure.
    const Timing load = measure([&] { NoteStore(path).notes(); }, 3);
    NoteStore store(path);
    const QUuid last = store.notes().constLast().id;
    int keystroke = 0;
    // The counter makes every update differ from the one before. It is added to the generated
    // text, not the stored one, so the note ends in 1, then 2, and does not keep growing.
    const auto type = [&] { store.update(last, notes.constLast().content + QString::number(++keystroke)); };
    const Timing update = measure(type);
    // Typing again after the flush leaves a change for the next run to write; the runs of update
    // before it supply the first. The figure therefore includes one update.
    const Timing flush = measure([&] {
        store.flush();
        type();
    });

    // Another program changed one note of the file: the watcher's whole merge
    // (read, decode, three-way merge, apply), and the merge function alone.
    writeAtomically(path, bytes);
    NoteStore synced(path);
    int edit = 0;
    bool merged = true;
    // Timed from the settled file on: what the watcher does once it wakes.
    std::vector<double> absorbWall;
    std::vector<double> absorbCpu;
    // Written out instead of using measure, because preparing the changed file must stay outside
    // the timed part.
    for (int i = 0; i < kRuns; ++i) {
        // Starts from the generated notes each time, so note 3333 carries one suffix with a new
        // number, and each round differs from the last in that note only.
        QList<Note> changed = notes;
        changed[kNotes / 3].content += u" edited elsewhere "_s + QString::number(++edit);
        writeAtomically(path, *notesfile::encode(changed));
        QElapsedTimer t;
        const double c0 = cpuMs();
        t.start();
        // Called directly, since main never starts the event loop that would deliver a watcher's
        // signal.
        synced.absorbExternalChanges();
        absorbWall.push_back(double(t.nsecsElapsed()) / 1e6);
        absorbCpu.push_back(cpuMs() - c0);
        merged = merged && synced.notes().at(kNotes / 3).content == changed.at(kNotes / 3).content;
    }
    std::sort(absorbWall.begin(), absorbWall.end());
    std::sort(absorbCpu.begin(), absorbCpu.end());
    const Timing absorb{absorbWall[kRuns / 2], absorbCpu[kRuns / 2]};
    // What every save now does first: read the file and find it unchanged.
    const Timing unchanged = measure([&] { synced.absorbExternalChanges(); });
    QList<Note> oneChanged = notes;
    oneChanged[kNotes / 2].content += u" edited elsewhere"_s;
    qsizetype mergedCount = 0;
    // The first two lists are the same, so the only difference to merge is note 5000 in the third.
    const Timing mergeOnly = measure([&] { mergedCount += notemerge::merge(notes, notes, oneChanged).notes.size(); });
    synced.flush();

    // Wall time is tried first, then CPU time, each against 40 ms and its own reference. With 55
    // ms wall, 30 ms CPU and a reference of 90 ms CPU, the second text is chosen.
    const auto goal = [](Timing t, Timing reference) {
        return t.wall <= 40.0 && t.wall <= reference.wall ? "goal met (<= 40 ms and not slower than QJsonDocument)"
               : t.cpu <= 40.0 && t.cpu <= reference.cpu  ? "goal met in CPU time only (busy machine?)"
                                                          : "GOAL MISSED";
    };
    std::printf("  %-44s %9s %9s\n", "", "wall ms", "CPU ms");
    row("decode", decode, goal(decode, qtDecode));
    row("encode", encode);
    row("encode + atomic write", encodeWrite, goal(encodeWrite, qtEncodeWrite));
    row("titles of all notes", titles);
    row("NoteStore construction (read + decode)", load);
    row("update(id, content) of the last note", update);
    row("flush() of that update", flush);
    row("merge a file with one note changed", absorb, merged ? "read + decode + merge + apply" : "MERGE WRONG");
    row("check before a save, file unchanged", unchanged, "read + compare");
    row("notemerge::merge alone, one note changed", mergeOnly);
    std::printf("  reference, QJsonDocument:\n");
    row("decode (fromJson + notes)", qtDecode);
    row("encode (notes + toJson)", qtEncode);
    row("encode + atomic write", qtEncodeWrite);
    std::printf("  (%lld title characters; writes %s)\n", static_cast<long long>(titleChars),
                ok ? "succeeded" : "FAILED");
    // Failed writes or a wrong merge give 1. A missed goal is only printed and leaves the status
    // at 0.
    return ok && merged && mergedCount > 0 ? 0 : 1;
}
