// SPDX-License-Identifier: GPL-3.0-or-later
// Medians over repeated runs, for a store of 10,000 notes of about 600
// characters: filtering for searches of one, three and ten letters, and the
// time from the panel being asked for to its first paint.

#include "allnotes/AllNotesModel.h"
#include "allnotes/AllNotesView.h"
#include "allnotes/AllNotesWindowController.h"
#include "allnotes/NoteSearch.h"
#include "allnotes/NoteWindowRegistry.h"
#include "models/NoteStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kNotes = 10000;
constexpr int kRuns = 21;

class NullRegistry : public NoteWindowRegistry
{
public:
    std::optional<geo::Rect> frameFor(const QUuid &) const override { return std::nullopt; }
    void close(const QUuid &) override {}
    void open(const Note &, std::optional<geo::Rect>) override {}
    void selectNote(const QUuid &, const QUuid &) override {}
};

QString randomText(QRandomGenerator &random, int length)
{
    static const QStringList words{"meeting",    "notes",    "project", "Budget",    "review", "call",
                                   "ideas",      "list",     "todo",    "garden",    "recipe", "travel",
                                   "- [ ] task", "**bold**", "draft",   "Quarterly", "plan",   "shopping",
                                   "read",       "book",     "weekend", "café",      "über"};
    QString text = QStringLiteral("# ") + words.at(random.bounded(int(words.size()))) + QLatin1Char('\n');
    while (text.size() < length) {
        text += words.at(random.bounded(int(words.size())));
        text += random.bounded(12) == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    return text;
}

double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

// CPU time of this thread, which a busy machine inflates far less than the wall clock.
double threadCpuMs()
{
#ifdef CLOCK_THREAD_CPUTIME_ID
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
#else
    return 0;
#endif
}

double minMs(const std::vector<double> &samples)
{
    return *std::min_element(samples.begin(), samples.end());
}

// Records the first paint of a widget.
class PaintWatcher : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QRandomGenerator random(7);
    NoteStore store{QString()};
    // The notes' searchable forms, kept between searches as the app keeps them.
    allnotes::SearchIndex index;
    for (int i = 0; i < kNotes; ++i) {
        const Note note = store.createNote();
        store.update(note.id, randomText(random, 600));
    }
    qint64 characters = 0;
    for (const Note &note : store.notes())
        characters += note.content.size();
    std::printf("store: %d notes, %.0f characters each on average\n", int(store.notes().size()),
                double(characters) / double(store.notes().size()));

    struct Search
    {
        const char *label;
        QString text;
    };
    // "q" is in few notes, so the one-letter search reads most of the text;
    // the ten letters are in no note, so every note is read to the end.
    const Search searches[] = {{"1 letter  ", QStringLiteral("q")},
                               {"3 letters ", QStringLiteral("pla")},
                               {"10 letters", QStringLiteral("zzyzxwvuts")},
                               {"2 words   ", QStringLiteral("cafe plan")}};
    {
        // The first search of a run reads every note into its searchable
        // form; later ones reuse those until a note changes.
        index.clear();
        QElapsedTimer timer;
        const double cpuStart = threadCpuMs();
        timer.start();
        const int matches = int(allnotes::filterNotes(store.notes(), QStringLiteral("pla"), QLocale(), &index).size());
        std::printf("first search (every note folded): %.2f ms, CPU %.2f ms (%d matches)\n",
                    double(timer.nsecsElapsed()) / 1e6, threadCpuMs() - cpuStart, matches);
    }
    for (const Search &search : searches) {
        std::vector<double> samples;
        std::vector<double> cpu;
        int matches = 0;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer timer;
            const double cpuStart = threadCpuMs();
            timer.start();
            matches = int(allnotes::filterNotes(store.notes(), search.text, QLocale(), &index).size());
            samples.push_back(double(timer.nsecsElapsed()) / 1e6);
            cpu.push_back(threadCpuMs() - cpuStart);
        }
        std::printf("filter %s \"%s\": median %.2f ms, best %.2f ms, median CPU %.2f ms (%d matches)\n", search.label,
                    qPrintable(search.text), medianMs(samples), minMs(samples), medianMs(cpu), matches);
    }
    {
        // What merely reading all the text costs here: Qt's case-sensitive
        // search for a text that is in no note.
        std::vector<double> samples;
        int found = 0;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            for (const Note &note : store.notes())
                found += note.content.contains(QStringLiteral("zzyzxwvuts")) ? 1 : 0;
            samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("baseline, case-sensitive scan of every note: median %.2f ms, best %.2f ms (%d found)\n",
                    medianMs(samples), minMs(samples), found);
    }

    {
        // The model as the panel uses it: refiltering on each keystroke.
        AllNotesModel model(&store, &index);
        std::vector<double> samples;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            model.setSearchText(QStringLiteral("pla"));
            model.setSearchText(QString());
            samples.push_back(double(timer.nsecsElapsed()) / 1e6 / 2);
        }
        std::printf("model refilter (typed, then cleared): median %.2f ms per change\n", medianMs(samples));
    }

    NullRegistry registry;
    std::vector<double> shown;
    int counted = 0;
    for (int run = 0; run < kRuns; ++run) {
        PaintWatcher watcher;
        QElapsedTimer timer;
        timer.start();
        AllNotesWindowController controller(&store, &registry, &index);
        controller.window()->installEventFilter(&watcher);
        controller.showWindow();
        if (!QTest::qWaitFor([&] { return watcher.painted; }, 5000)) {
            std::printf("panel never painted\n");
            return 1;
        }
        shown.push_back(double(timer.nsecsElapsed()) / 1e6);
        counted = controller.content()->model()->characterCountsComputed();
        controller.close();
        QCoreApplication::processEvents();
    }
    std::printf("panel shown (construct + showWindow to first paint): median %.2f ms, best %.2f ms; "
                "character counts worked out: %d of %d\n",
                medianMs(shown), minMs(shown), counted, kNotes);
    {
        // The panel works out the searchable forms while it waits for typing:
        // the first search after that reads no note again.
        index.clear();
        AllNotesWindowController controller(&store, &registry, &index);
        controller.showWindow();
        QElapsedTimer warmed;
        warmed.start();
        if (!QTest::qWaitFor([&index] { return index.computed() >= kNotes; }, 20000)) {
            std::printf("the panel never read every note\n");
            return 1;
        }
        const double warmMs = double(warmed.nsecsElapsed()) / 1e6;
        QElapsedTimer timer;
        const double cpuStart = threadCpuMs();
        timer.start();
        controller.content()->model()->setSearchText(QStringLiteral("pla"));
        std::printf("panel read every note in %.0f ms of idle time; first search after that: %.2f ms, CPU %.2f ms\n",
                    warmMs, double(timer.nsecsElapsed()) / 1e6, threadCpuMs() - cpuStart);
        controller.close();
    }
    return 0;
}
