// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the editor pages the way the app uses them: N note hosts with
// real notes, each in its own shown view.
//
//   bench_editor [--runs R] [--hosts 1,10,30] [--keys K]
//   bench_editor --long [--runs R] [--open-kb 1024] [--key-kb 100] [--type 6000] [--pages a=dir,b=dir]
//
// With --long, VELTROP_BENCH_FLAGS adds engine switches to the app's own
// (for example --num-raster-threads=1), to try them.
//
// For each process model and each N, the bench runs itself R times as a child
// process (a fresh QtWebEngine each time) and prints medians of:
//   ready   time from creating the hosts to every page having its text and
//           having reported its height
//   pss     total proportional set size of the process and all its QtWebEngine
//           helper processes, read from /proc/<pid>/smaps_rollup
//   rtt     keystroke round trip: from the key event sent to the view to the
//           note's text having changed in the store, through the page editor
//           and the note's session (median of K keys in one note)

#include "editor/EditorBridge.h"
#include "editor/NoteSession.h"
#include "editor/PageEditor.h"
#include "editor/WebEngineEditorPage.h"
#include "models/NoteStore.h"
#include "platform/Resources.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

QString noteText(int i)
{
    static const QStringList notes = {
        QStringLiteral("# Groceries\n\n- [ ] eggs\n- [x] bread\n- [ ] coffee beans\n- [ ] oat milk\n\n"
                       "**Note:** ask about *the* price & discount at the counter.\n"),
        QStringLiteral("Meeting notes\n=============\n\n1. Budget review\n2. Hiring plan\n   1. backend\n   2. design\n"
                       "3. Next steps\n\n> Decide by Friday.\n\nCall `make release` after the freeze.\n"),
        QStringLiteral(
            "## Snippet\n\n```cpp\nint main() {\n    return 0;\n}\n```\n\nSee [the docs](https://example.com/docs) "
            "and https://example.org for more.\n\nGrüße, naïve café — 😀\n"),
        QStringLiteral("Ideas for the weekend: hike up the ridge, visit the market, try the new ramen place, "
                       "finish the book, call grandma, fix the bike's rear brake, water the plants.\n\n"
                       "* a_b_c stays\n* 2 * 3 = 6\n* \\# not a heading\n"),
    };
    return notes.at(i % notes.size()) + QStringLiteral("\nNote %1.\n").arg(i + 1);
}

qint64 pssKb(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// The process and all its descendants, found through each task's children.
std::vector<pid_t> processTree(pid_t root)
{
    std::vector<pid_t> out{root};
    for (size_t i = 0; i < out.size(); ++i) {
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(out[i]));
        for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(tasks.filePath(tid) + QStringLiteral("/children"));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &c : f.readAll().split(' ')) {
                bool ok = false;
                const pid_t child = c.trimmed().toInt(&ok);
                if (ok && std::find(out.begin(), out.end(), child) == out.end())
                    out.push_back(child);
            }
        }
    }
    return out;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Waits for a condition without the 10 ms naps of QTest::qWaitFor, so short
// latencies are measured as they are.
template <typename Predicate> bool spinUntil(Predicate done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake; // returns from the wait now and then to look at the clock
    wake.start(5);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

struct Host
{
    WebEngineEditorPage *page = nullptr;
    std::unique_ptr<EditorBridge> bridge;
    std::unique_ptr<PageEditor> editor;
    std::unique_ptr<NoteSession> session;
    bool ready = false;
};

// One measurement in this process; prints one JSON line.
int runChild(int hosts, int keys)
{
    const QString pagePath = resourcePath(QStringLiteral("editor.html"));
    if (!QFileInfo(pagePath).isFile()) {
        std::fprintf(stderr, "no editor page at %s\n", qPrintable(pagePath));
        return 1;
    }
    // The notes live in a store as the app's do, so a key's text goes the
    // whole way: page, page editor, session, store.
    QTemporaryDir notesDir;
    NoteStore store(notesDir.filePath(QStringLiteral("notes.json")));
    std::vector<std::unique_ptr<Host>> all;
    int readyCount = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < hosts; ++i) {
        auto host = std::make_unique<Host>();
        host->page = new WebEngineEditorPage;
        host->bridge = std::make_unique<EditorBridge>();
        Host *h = host.get();
        QObject::connect(host->page, &EditorPage::contentReported,
                         [h, &readyCount](const QVariant &text, const QVariant &height, const QVariant &) {
                             if (!h->ready && h->editor && h->editor->isLoaded() && text.typeId() == QMetaType::QString
                                 && height.canConvert<double>()) {
                                 h->ready = true;
                                 ++readyCount;
                             }
                         });
        if (qEnvironmentVariableIsSet("VELTROP_BENCH_TRACE")) {
            QObject::connect(host->page, &EditorPage::loadFinished, [&clock, i](bool ok) {
                std::fprintf(stderr, "host %d loaded %d at %.0f ms\n", i, int(ok), clock.nsecsElapsed() / 1e6);
            });
            QObject::connect(host->page, &EditorPage::contentReported, [&clock, i](const QVariant &text) {
                std::fprintf(stderr, "host %d content%s at %.0f ms\n", i, text.isNull() ? " (height)" : "",
                             clock.nsecsElapsed() / 1e6);
            });
        }
        const QUuid id = store.createNote().id;
        store.update(id, noteText(i));
        host->session = std::make_unique<NoteSession>(id, &store);
        host->editor = std::make_unique<PageEditor>(host->page, host->bridge.get());
        host->session->setPageEditor(host->editor.get());
        host->session->load();
        QWidget *view = host->page->widget();
        view->resize(288, 220);
        view->move(20 + (i % 10) * 30, 20 + (i / 10) * 30);
        view->show();
        all.push_back(std::move(host));
    }
    const bool allReady = spinUntil([&] { return readyCount == hosts; }, 120000);
    const double readyMs = clock.nsecsElapsed() / 1e6;

    qint64 pss = 0;
    for (pid_t p : processTree(getpid()))
        pss += pssKb(p);

    // keystroke round trip in the first note
    std::vector<double> trips;
    Host &first = *all.front();
    QWebEngineView *view = first.page->view();
    view->activateWindow();
    view->setFocus();
    first.page->runJavaScript(QStringLiteral("window.editorAPI.focus()"));
    bool focused = false;
    (void)QTest::qWaitFor(
        [&] {
            bool done = false;
            view->page()->runJavaScript(QStringLiteral("document.activeElement.classList.contains('ProseMirror')"),
                                        [&](const QVariant &v) {
                                            focused = v.toBool();
                                            done = true;
                                        });
            return QTest::qWaitFor([&] { return done; }, 5000) && focused;
        },
        20000);
    QWidget *input = view->focusProxy() ? view->focusProxy() : view;
    const QUuid firstID = first.session->noteID();
    const auto stored = [&store, firstID] { return store.note(firstID).value_or(Note()).content; };
    for (int k = 0; k < keys && focused; ++k) {
        const QString before = stored();
        QElapsedTimer t;
        t.start();
        QTest::keyClick(input, k % 2 ? Qt::Key_Backspace : Qt::Key_A);
        if (!spinUntil([&] { return stored() != before; }, 5000))
            break;
        trips.push_back(t.nsecsElapsed() / 1e6);
    }

    // where the round trip goes: a script's message back, and a key's arrival
    // in the page, each alone. The page answers with a scroll report, which a
    // scroll event on its body sends and nothing else here does.
    std::vector<double> pings, keyArrivals;
    int pongs = 0;
    const auto pongConnection = QObject::connect(first.page, &EditorPage::scrollReported, [&pongs] { ++pongs; });
    const QString answer = QStringLiteral("document.body.dispatchEvent(new Event('scroll'))");
    for (int k = 0; k < 20 && focused; ++k) {
        const int before = pongs;
        QElapsedTimer t;
        t.start();
        first.page->runJavaScript(answer);
        if (!spinUntil([&] { return pongs > before; }, 5000))
            break;
        pings.push_back(t.nsecsElapsed() / 1e6);
    }
    first.page->runJavaScript(
        QStringLiteral("document.addEventListener('keydown', function () { %1 }, true)").arg(answer));
    for (int k = 0; k < 20 && focused; ++k) {
        const int before = pongs;
        QElapsedTimer t;
        t.start();
        QTest::keyClick(input, Qt::Key_Left);
        if (!spinUntil([&] { return pongs > before; }, 5000))
            break;
        keyArrivals.push_back(t.nsecsElapsed() / 1e6);
    }
    QObject::disconnect(pongConnection);

    QJsonObject out{{"hosts", hosts},
                    {"scriptMessageMs", median(pings)},
                    {"keyArrivalMs", median(keyArrivals)},
                    {"ready", allReady},
                    {"readyMs", readyMs},
                    {"pssKb", double(pss)},
                    {"processes", int(processTree(getpid()).size())},
                    {"rttMs", median(trips)},
                    {"keys", int(trips.size())}};
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    all.clear();
    WebEngineEditorPage::releaseEngine();
    return allReady ? 0 : 1;
}

// A long note of about `bytes` UTF-8 bytes: headed sections of paragraphs and
// lists, with accents, dashes and an emoji now and then, as people write.
QString longNoteText(int bytes)
{
    static const QStringList paragraphs = {
        QStringLiteral("The quick brown fox jumps over the lazy dog while the **committee** reviews the *budget* for "
                       "next year; see `plan.md` and [the minutes](https://example.com/minutes) for details."),
        QStringLiteral("- [ ] call the plumber about the kitchen sink\n- [x] renew the café membership — done 😀\n"
                       "- [ ] pick up the naïve art prints from the framer"),
        QStringLiteral("Grüße aus Köln: we arrived late, the train was full and the coffee cold, but the old town "
                       "was worth it. Tomorrow: the cathedral, the museum and the Rhine promenade."),
        QStringLiteral("1. collect receipts\n2. scan them\n3. file the claim before the end of the month"),
    };
    QString text;
    int i = 0;
    while (text.toUtf8().size() < bytes) {
        if (i % 20 == 0)
            text += QStringLiteral("## Section %1\n\n").arg(i / 20 + 1);
        text += paragraphs.at(i % paragraphs.size()) + QStringLiteral("\n\n");
        ++i;
    }
    return text;
}

// The helper processes under this one: the page's renderer, and the zygotes
// it was forked from (renderers keep the zygote's command line, so they
// cannot be told apart by it; the zygotes' share is small and steady).
qint64 rendererPssKb()
{
    qint64 total = 0;
    for (pid_t p : processTree(getpid())) {
        if (p != getpid())
            total += pssKb(p);
    }
    return total;
}

// Runs a script in the page and waits for its result.
QVariant evaluate(QWebEnginePage *page, const QString &script, int timeoutMs = 30000)
{
    // shared: a result that comes after the wait gave up must not write
    // into a returned frame
    struct Answer
    {
        QVariant result;
        bool done = false;
    };
    const auto answer = std::make_shared<Answer>();
    page->runJavaScript(script, [answer](const QVariant &v) {
        answer->result = v;
        answer->done = true;
    });
    (void)QTest::qWaitFor([&] { return answer->done; }, timeoutMs);
    return answer->result;
}

// Long notes, one measurement in this process; prints one JSON line:
//   openMs      creating a host for a note of `openKb` KB to its text and
//               character count being reported
//   openIdleMs  the same to the page having drawn a frame and being idle
//   keyMs       a keystroke in a note of `keyKb` KB to the host having the
//               new text (median of `keys` keys)
//   typedMb     growth of the page process's memory (PSS, after a garbage
//               collection) from before to after typing `typeChars` characters
int runLongChild(int openKb, int keyKb, int keys, int typeChars)
{
    QJsonObject out;
    const auto openHost = [](const QString &text, bool *reported) {
        auto host = std::make_unique<Host>();
        host->page = new WebEngineEditorPage;
        host->bridge = std::make_unique<EditorBridge>();
        QObject::connect(host->page, &EditorPage::contentReported,
                         [reported](const QVariant &text, const QVariant &, const QVariant &length) {
                             if (text.typeId() == QMetaType::QString && length.canConvert<int>())
                                 *reported = true;
                         });
        host->editor = std::make_unique<PageEditor>(host->page, host->bridge.get());
        host->editor->setText(text);
        QWidget *view = host->page->widget();
        view->resize(288, 400);
        view->show();
        return host;
    };
    const auto focusEditor = [](Host &host) {
        QWebEngineView *view = host.page->view();
        view->activateWindow();
        view->setFocus();
        host.page->runJavaScript(QStringLiteral("window.editorAPI.focus()"));
        const bool focused = QTest::qWaitFor(
            [&] {
                return evaluate(view->page(),
                                QStringLiteral("document.activeElement.classList.contains('ProseMirror')"))
                    .toBool();
            },
            20000);
        return focused ? (view->focusProxy() ? view->focusProxy() : static_cast<QWidget *>(view)) : nullptr;
    };

    // a small note first, so the engine's start is not counted below
    bool smallReported = false;
    QElapsedTimer clock;
    clock.start();
    auto small = openHost(noteText(0), &smallReported);
    const bool smallOk = spinUntil([&] { return smallReported; }, 120000);
    out.insert(QStringLiteral("firstOpenMs"), clock.nsecsElapsed() / 1e6);

    bool bigReported = false;
    const QString big = longNoteText(openKb * 1024);
    clock.restart();
    auto bigHost = openHost(big, &bigReported);
    const bool bigOk = spinUntil([&] { return bigReported; }, 280000);
    out.insert(QStringLiteral("openMs"), bigOk ? clock.nsecsElapsed() / 1e6 : -1);
    // ...and to the page having drawn its first frame and being free again
    // (what it does after reporting, laying out and painting, the user waits
    // for too)
    if (bigOk) {
        // The page sets a flag once idle; asking for it costs one script's
        // round trip, a few ms against seconds.
        QWebEnginePage *bigPage = bigHost->page->view()->page();
        bigPage->runJavaScript(
            QStringLiteral("window.__benchIdle = false; requestAnimationFrame(() => setTimeout(() => "
                           "{ window.__benchIdle = true }))"));
        const bool idle = spinUntil(
            [&] { return evaluate(bigPage, QStringLiteral("window.__benchIdle === true"), 5000).toBool(); }, 280000);
        out.insert(QStringLiteral("openIdleMs"), idle ? clock.nsecsElapsed() / 1e6 : -1);
    }
    if (qEnvironmentVariableIsSet("VELTROP_BENCH_PROBE")) // a page built with timing probes
        std::fprintf(
            stderr, "probe: %s\n",
            qPrintable(evaluate(bigHost->page->view()->page(), QStringLiteral("JSON.stringify(window.__t || null)"))
                           .toString()));
    bigHost.reset();

    bool keyReported = false;
    auto keyHost = openHost(longNoteText(keyKb * 1024), &keyReported);
    std::vector<double> trips;
    if (spinUntil([&] { return keyReported; }, 280000)) {
        if (QWidget *input = focusEditor(*keyHost)) {
            keyHost->page->runJavaScript(QStringLiteral("window.__t = {}"));
            for (int k = 0; k < keys; ++k) {
                const QString before = keyHost->editor->text();
                QElapsedTimer t;
                t.start();
                QTest::keyClick(input, k % 2 ? Qt::Key_Backspace : Qt::Key_A);
                if (!spinUntil([&] { return keyHost->editor->text() != before; }, 20000))
                    break;
                trips.push_back(t.nsecsElapsed() / 1e6);
            }
        }
    }
    out.insert(QStringLiteral("keyMs"), trips.empty() ? -1 : median(trips));
    if (qEnvironmentVariableIsSet("VELTROP_BENCH_PROBE"))
        std::fprintf(
            stderr, "key probe: %s\n",
            qPrintable(evaluate(keyHost->page->view()->page(), QStringLiteral("JSON.stringify(window.__t || null)"))
                           .toString()));
    keyHost.reset();

    // typing into the small note: the page's memory before and after
    double typedMb = 0;
    bool typedMeasured = false; // the page may also end up smaller than it started
    bool canCollect = false;
    if (QWidget *input = smallOk ? focusEditor(*small) : nullptr) {
        QWebEnginePage *page = small->page->view()->page();
        canCollect = evaluate(page, QStringLiteral("typeof gc === 'function'")).toBool();
        const auto settledPss = [&] {
            for (int i = 0; i < 3; ++i) {
                if (canCollect)
                    evaluate(page, QStringLiteral("gc(), 1"));
                QTest::qWait(300);
            }
            return rendererPssKb();
        };
        const auto jsHeapKb = [&] {
            return evaluate(page, QStringLiteral("performance.memory ? performance.memory.usedJSHeapSize / 1024 : -1"))
                .toDouble();
        };
        // a DevTools client (QTWEBENGINE_REMOTE_DEBUGGING) may look at the
        // page here and after the typing
        const auto hold = [](const char *when) {
            const int ms = qEnvironmentVariableIntValue("VELTROP_BENCH_HOLD_MS");
            if (ms <= 0)
                return;
            std::fprintf(stderr, "holding %s typing for %d ms\n", when, ms);
            QTest::qWait(ms);
        };
        hold("before");
        const qint64 before = settledPss();
        out.insert(QStringLiteral("jsHeapKbBefore"), jsHeapKb());
        const QString words = QStringLiteral("the quick brown fox, a naïve café — ");
        int typed = 0;
        while (typed < typeChars) {
            const QString chunk = words.left(std::min<int>(words.size(), typeChars - typed));
            const qsizetype length = small->editor->text().size();
            // key events carrying the text, as an input method sends them
            // (QTest::keyClicks takes ASCII only)
            for (const QChar c : chunk) {
                const Qt::Key code = c.toLatin1() >= 'a' && c.toLatin1() <= 'z'
                                         ? Qt::Key(Qt::Key_A + (c.toLatin1() - 'a'))
                                         : (c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown);
                QTest::sendKeyEvent(QTest::Click, input, code, QString(c), Qt::NoModifier);
            }
            // VELTROP_BENCH_LINES=1: a new paragraph after each chunk (the
            // usual figure types one long paragraph)
            if (qEnvironmentVariableIntValue("VELTROP_BENCH_LINES") == 1)
                QTest::keyClick(input, Qt::Key_Return);
            if (!spinUntil([&] { return small->editor->text().size() >= length + chunk.size(); }, 20000))
                break;
            typed += chunk.size();
        }
        out.insert(QStringLiteral("typed"), typed);
        const qint64 after = settledPss();
        out.insert(QStringLiteral("jsHeapKbAfter"), jsHeapKb());
        hold("after");
        typedMb = (after - before) / 1024.0;
        typedMeasured = true;
        out.insert(QStringLiteral("pageKbBefore"), double(before));
        out.insert(QStringLiteral("pageKbAfter"), double(after));
    }
    out.insert(QStringLiteral("typedMb"), typedMb);
    out.insert(QStringLiteral("collected"), canCollect);
    out.insert(QStringLiteral("ok"), smallOk && bigOk && !trips.empty() && typedMeasured);
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    small.reset();
    WebEngineEditorPage::releaseEngine();
    return 0;
}

// Saves a picture of one note page on a dark card, to check the look.
int saveShot(const QString &file, const QString &accent)
{
    QWidget card;
    card.setStyleSheet(QStringLiteral("background: #2a2c31;"));
    card.resize(320, 420);
    auto *page = new WebEngineEditorPage(&card);
    EditorBridge bridge;
    bridge.setPendingAccent(accent);
    PageEditor editor(page, &bridge);
    editor.setText(QStringLiteral(
        "# Weekend plans\n\nPack **light**, bring *sunscreen* and <u>the map</u>. Call `Ana` first.\n\n"
        "- [ ] book the cabin\n- [x] fix the bike\n\n1. hike\n2. swim\n\n> Leave early to beat the traffic.\n\n"
        "```\nmake trip\n```\n\nSee [the forecast](https://example.com) ~~maybe~~.\n"));
    page->widget()->setGeometry(16, 16, 288, 388);
    card.show();
    bool ready = false;
    QObject::connect(page, &EditorPage::contentReported,
                     [&](const QVariant &text) { ready = ready || text.typeId() == QMetaType::QString; });
    if (!QTest::qWaitFor([&] { return ready; }, 60000)) {
        std::fputs("the page did not report its text\n", stderr);
        return 1;
    }
    page->runJavaScript(QStringLiteral(R"JS((function () {
        var p = document.querySelector('.ProseMirror p'); var t = p.childNodes[0];
        var r = document.createRange(); r.setStart(t, 0); r.setEnd(t, 4);
        document.querySelector('.ProseMirror').focus();
        var s = window.getSelection(); s.removeAllRanges(); s.addRange(r); })())JS"));
    QTest::qWait(1500); // let the compositor paint the frame before grabbing it
    const QPixmap shot = card.grab();
    if (!shot.save(file)) {
        std::fprintf(stderr, "could not save %s (%dx%d)\n", qPrintable(file), shot.width(), shot.height());
        return 1;
    }
    return 0;
}

// Long notes: each page folder R times, the folders taking turns, so a
// comparison sees the same machine load.
int runLong(const QString &pagesOption, int runs, int openKb, int keyKb, int keys, int typeChars)
{
    QList<QPair<QString, QString>> pages;
    for (const QString &item : pagesOption.split(QLatin1Char(','), Qt::SkipEmptyParts))
        pages.append({item.section(QLatin1Char('='), 0, 0), item.section(QLatin1Char('='), 1)});
    if (pages.isEmpty())
        pages.append({QStringLiteral("current"), qEnvironmentVariable("VELTROP_RESOURCE_DIR")});
    QTextStream out(stdout);
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    if (loadavg.open(QIODevice::ReadOnly))
        out << "load average at start: " << loadavg.readAll().trimmed() << "\n";
    out << "page        first open ms  open " << openKb << " KB ms  drawn, idle ms  key in " << keyKb
        << " KB ms  page MB after typing " << typeChars << "  of it JS heap MB  (medians of " << runs << " runs)\n";
    out.flush();
    QMap<QString, std::vector<double>> first, open, idle, key, typed, heap;
    QMap<QString, bool> complete, collected;
    for (int r = 0; r < runs; ++r) {
        for (const auto &[name, dir] : pages) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VELTROP_RESOURCE_DIR"), dir);
            // the app's flags, with gc() exposed so memory is read after a collection
            // (quoted: the engine splits its flags at spaces, and a second V8
            // flag outside the quotes would be taken for an engine flag and lost)
            env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                       WebEngineEditorPage::defaultChromiumFlags().replace(
                           QRegularExpression(QStringLiteral("--js-flags=(\\S+)")),
                           QStringLiteral("--js-flags=\"--expose-gc \\1\""))
                           // exact figures from performance.memory, not rounded to buckets
                           + QStringLiteral(" --enable-precise-memory-info ")
                           + qEnvironmentVariable("VELTROP_BENCH_FLAGS"));
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--long-child"), QStringLiteral("--open-kb"), QString::number(openKb),
                     QStringLiteral("--key-kb"), QString::number(keyKb), QStringLiteral("--keys"),
                     QString::number(keys), QStringLiteral("--type"), QString::number(typeChars)});
            if (!p.waitForFinished(900000)) {
                p.kill();
                p.waitForFinished();
                complete[name] = false;
                continue;
            }
            const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
            const QJsonObject o = QJsonDocument::fromJson(lines.last()).object();
            if (!complete.contains(name))
                complete[name] = true;
            complete[name] = complete[name] && o.value(QStringLiteral("ok")).toBool();
            collected[name] = o.value(QStringLiteral("collected")).toBool();
            first[name].push_back(o.value(QStringLiteral("firstOpenMs")).toDouble());
            open[name].push_back(o.value(QStringLiteral("openMs")).toDouble());
            key[name].push_back(o.value(QStringLiteral("keyMs")).toDouble());
            typed[name].push_back(o.value(QStringLiteral("typedMb")).toDouble());
            idle[name].push_back(o.value(QStringLiteral("openIdleMs")).toDouble());
            heap[name].push_back((o.value(QStringLiteral("jsHeapKbAfter")).toDouble()
                                  - o.value(QStringLiteral("jsHeapKbBefore")).toDouble())
                                 / 1024);
        }
    }
    for (const auto &[name, dir] : pages) {
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7%8%9\n")
                   .arg(name, -11)
                   .arg(median(first[name]), 13, 'f', 0)
                   .arg(median(open[name]), 14, 'f', 0)
                   .arg(median(idle[name]), 15, 'f', 0)
                   .arg(median(key[name]), 15, 'f', 1)
                   .arg(median(typed[name]), 21, 'f', 1)
                   .arg(median(heap[name]), 17, 'f', 1)
                   .arg(collected[name] ? QString() : QStringLiteral("  (no gc)"))
                   .arg(complete[name] ? QString() : QStringLiteral("  (incomplete)"));
    }
    return 0;
}

struct Mode
{
    QString name;
    QStringList env; // NAME=value, set for the child
};

} // namespace

int main(int argc, char **argv)
{
    // Chromium's sandbox cannot start as root; a benchmark run there goes without.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    // Run from the build tree: the editor page is there, not beside the binary
    // (children inherit this).
    if (!qEnvironmentVariableIsSet("VELTROP_RESOURCE_DIR"))
        qputenv("VELTROP_RESOURCE_DIR", VELTROP_BENCH_RESOURCE_DIR);

    // The parent only starts children, each with the environment of its mode.
    WebEngineEditorPage::prepareEngine();

    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("child"), QStringLiteral("run one measurement")});
    parser.addOption({QStringLiteral("shot"), QStringLiteral("save a picture of a note page"), QStringLiteral("file")});
    parser.addOption({QStringLiteral("accent"), QStringLiteral("accent for --shot"), QStringLiteral("css"),
                      QStringLiteral("rgb(255,133,31)")});
    parser.addOption(
        {QStringLiteral("runs"), QStringLiteral("runs per case"), QStringLiteral("R"), QStringLiteral("3")});
    parser.addOption(
        {QStringLiteral("hosts"), QStringLiteral("host counts"), QStringLiteral("list"), QStringLiteral("1,10,30")});
    parser.addOption(
        {QStringLiteral("keys"), QStringLiteral("keystrokes per run"), QStringLiteral("K"), QStringLiteral("40")});
    parser.addOption({QStringLiteral("modes"), QStringLiteral("process models to compare"), QStringLiteral("list"),
                      QStringLiteral("ours,renderer-limit,chromium-default,ours-gl-quick")});
    parser.addOption({QStringLiteral("long"),
                      QStringLiteral("measure long notes instead: opening, a keystroke, memory after typing")});
    parser.addOption({QStringLiteral("long-child"), QStringLiteral("run one long-note measurement")});
    parser.addOption({QStringLiteral("open-kb"), QStringLiteral("size of the note opened (--long)"),
                      QStringLiteral("KB"), QStringLiteral("1024")});
    parser.addOption({QStringLiteral("key-kb"), QStringLiteral("size of the note typed in (--long)"),
                      QStringLiteral("KB"), QStringLiteral("100")});
    parser.addOption({QStringLiteral("type"), QStringLiteral("characters typed for the memory figure (--long)"),
                      QStringLiteral("N"), QStringLiteral("6000")});
    parser.addOption(
        {QStringLiteral("pages"),
         QStringLiteral("editor page folders to compare (--long), name=folder,...; runs alternate between them"),
         QStringLiteral("list")});
    parser.process(app);

    const int keys = parser.value(QStringLiteral("keys")).toInt();
    if (parser.isSet(QStringLiteral("shot")))
        return saveShot(parser.value(QStringLiteral("shot")), parser.value(QStringLiteral("accent")));
    if (parser.isSet(QStringLiteral("child")))
        return runChild(parser.value(QStringLiteral("hosts")).toInt(), keys);
    const int openKb = parser.value(QStringLiteral("open-kb")).toInt();
    const int keyKb = parser.value(QStringLiteral("key-kb")).toInt();
    const int typeChars = parser.value(QStringLiteral("type")).toInt();
    if (parser.isSet(QStringLiteral("long-child")))
        return runLongChild(openKb, keyKb, keys, typeChars);
    if (parser.isSet(QStringLiteral("long")))
        return runLong(parser.value(QStringLiteral("pages")), std::max(1, parser.value(QStringLiteral("runs")).toInt()),
                       openKb, keyKb, keys, typeChars);

    const QList<Mode> allModes = {
        {QStringLiteral("ours"), {}},
        // ours with V8's default (16 MB) young generation
        {QStringLiteral("default-young-gen"), {QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS=--process-per-site")}},
        {QStringLiteral("renderer-limit"), {QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS=--renderer-process-limit=1")}},
        {QStringLiteral("chromium-default"), {QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS=")}},
        // each mode but this one runs with the app's software Qt Quick renderer
        {QStringLiteral("ours-gl-quick"), {QStringLiteral("QT_QUICK_BACKEND=")}},
    };
    const QStringList wanted = parser.value(QStringLiteral("modes")).split(QLatin1Char(','));
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    QTextStream out(stdout);
    out << "default flags of the app: " << WebEngineEditorPage::defaultChromiumFlags() << "\n";
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    if (loadavg.open(QIODevice::ReadOnly))
        out << "load average at start: " << loadavg.readAll().trimmed() << "\n";
    out << "mode                  hosts  ready ms   PSS MB  MB/extra host  processes  rtt ms  script ms  key-in ms"
           "  (medians of "
        << runs << " runs)\n";
    out.flush();

    for (const Mode &mode : allModes) {
        if (!wanted.contains(mode.name))
            continue;
        int prevHosts = 0;
        double prevPss = 0;
        for (const QString &n : parser.value(QStringLiteral("hosts")).split(QLatin1Char(','))) {
            std::vector<double> ready, pss, rtt, procs, script, keyIn;
            bool ok = true;
            for (int r = 0; r < runs; ++r) {
                QProcess p;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
                env.remove(QStringLiteral("QT_QUICK_BACKEND"));
                for (const QString &kv : mode.env)
                    env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
                p.setProcessEnvironment(env);
                p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QStringLiteral("--hosts"),
                                                                  n, QStringLiteral("--keys"), QString::number(keys)});
                if (!p.waitForFinished(300000)) {
                    p.kill();
                    p.waitForFinished();
                    ok = false;
                    continue;
                }
                const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
                const QJsonObject o = QJsonDocument::fromJson(lines.last()).object();
                if (!o.value(QStringLiteral("ready")).toBool())
                    ok = false;
                ready.push_back(o.value(QStringLiteral("readyMs")).toDouble());
                pss.push_back(o.value(QStringLiteral("pssKb")).toDouble() / 1024);
                rtt.push_back(o.value(QStringLiteral("rttMs")).toDouble());
                procs.push_back(o.value(QStringLiteral("processes")).toDouble());
                script.push_back(o.value(QStringLiteral("scriptMessageMs")).toDouble());
                if (o.value(QStringLiteral("keyArrivalMs")).toDouble() > 0) // 0: no key was seen
                    keyIn.push_back(o.value(QStringLiteral("keyArrivalMs")).toDouble());
            }
            const int hosts = n.toInt();
            const double pssMed = median(pss);
            // per extra host: the slope from the previous row of this mode
            const QString perHost = (prevHosts > 0 && hosts > prevHosts)
                                        ? QString::number((pssMed - prevPss) / (hosts - prevHosts), 'f', 1)
                                        : QStringLiteral("-");
            prevHosts = hosts;
            prevPss = pssMed;
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9%10\n")
                       .arg(mode.name, -21)
                       .arg(hosts, 5)
                       .arg(median(ready), 9, 'f', 0)
                       .arg(pssMed, 8, 'f', 0)
                       .arg(perHost, 14)
                       .arg(median(procs), 10, 'f', 0)
                       .arg(median(rtt), 7, 'f', 2)
                       .arg(median(script), 10, 'f', 2)
                       .arg(keyIn.empty() ? QStringLiteral("-") : QString::number(median(keyIn), 'f', 2), 10)
                       .arg(ok ? QString() : QStringLiteral("  (incomplete)"));
            out.flush();
        }
    }
    return 0;
}
