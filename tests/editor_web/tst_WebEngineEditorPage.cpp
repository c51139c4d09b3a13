// SPDX-License-Identifier: GPL-3.0-or-later
// The editor page in the real engine: what the host sends, what the page
// reports back, and what the page must refuse.

#include "WebPageFixture.h"

#include "editor/EditorBridge.h"
#include "editor/PageEditor.h"
#include "models/JsonString.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWheelEvent>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

using jsonstring::scriptLiteral;
using webtest::PageFixture;

// Test columns pass their values through Qt's metatype system, so the types of our own that are
// used as columns are declared to it here.
Q_DECLARE_METATYPE(pagescripts::Call)
Q_DECLARE_METATYPE(std::function<pagescripts::Call(QPointF)>)

namespace {

// Selects all text of the index-th top-level block (or the whole word `word`
// in it when given).
QString selectScript(int block, const QString &word = QString())
{
    // Walks the block's text nodes in order and stops at the first one that holds the word. In
    // "some **bold word** here" the word "bold" lies in the second node, so offsets 0 to 4 of that
    // node are selected. A word that no single node holds selects the whole block, as does leaving
    // it out. A block without text gives false, which callers check.
    return QStringLiteral(R"JS((function () {
        var el = document.querySelector('.ProseMirror').children[%1];
        var word = %2;
        var walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
        var first = null, last = null, n;
        while ((n = walker.nextNode())) {
          if (word && n.data.indexOf(word) >= 0) { first = last = n; break; }
          if (!first) first = n;
          last = n;
        }
        if (!first) return false;
        var range = document.createRange();
        if (word && first === last && first.data.indexOf(word) >= 0) {
          var at = first.data.indexOf(word);
          range.setStart(first, at);
          range.setEnd(first, at + word.length);
        } else {
          range.setStart(first, 0);
          range.setEnd(last, last.length);
        }
        var sel = window.getSelection();
        sel.removeAllRanges();
        sel.addRange(range);
        return true;
      })())JS")
        .arg(block)
        .arg(scriptLiteral(word));
}

// Renderer processes of this test process: QtWebEngine forks them from its
// zygote helper, so they are the helpers' own children.
QList<pid_t> rendererProcesses()
{
    // A work list that starts with this process and grows while it is walked, so that children of
    // children are found at any depth.
    QList<pid_t> tree{getpid()};
    QList<pid_t> renderers;
    // Goes by index because the list is appended to inside the loop, which would invalidate
    // iterators.
    for (qsizetype i = 0; i < tree.size(); ++i) {
        // Linux lists children per thread: a process appears under the thread that forked it.
        // Reading only the main thread would miss the others, so each task is visited.
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(tree.at(i)));
        for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(tasks.filePath(tid) + QStringLiteral("/children"));
            // A thread may have ended since its folder was listed; it is then passed over.
            if (!children.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &c : children.readAll().split(' ')) {
                const pid_t pid = c.trimmed().toInt();
                // The list of pids ends with a space, so the last piece of the split is blank and
                // toInt() makes it 0. The second test keeps a pid from being taken twice.
                if (pid <= 0 || tree.contains(pid))
                    continue;
                tree.append(pid);
                // Direct children of the test are the helpers and are only walked through. If the
                // test is 100, its helper 101 and the helper's child 102, then just 102 is
                // returned.
                if (tree.at(i) != getpid())
                    renderers.append(pid);
            }
        }
    }
    return renderers;
}

// Writes a stand-in editor page into dir: Qt's channel script, then `script`.
bool writeStandInPage(const QTemporaryDir &dir, const QByteArray &script)
{
    // True only if the file opened and took all the bytes, so that a half-written page fails the
    // test at once instead of timing out later.
    const auto write = [&dir](const char *name, const QByteArray &text) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    // The channel script stands before page.js, which uses QWebChannel as soon as it runs. The
    // files live as long as the temporary directory, so the caller has to keep it while a page may
    // still load from it.
    return write("editor.html", "<!DOCTYPE html><html><body>"
                                "<script src=\"qrc:///qtwebchannel/qwebchannel.js\"></script>"
                                "<script src=\"page.js\"></script></body></html>")
           && write("page.js", script);
}

// Sets an environment variable (a null value unsets it) for its lifetime,
// then puts back what was there.
class ScopedEnv
{
public:
    // The old value is read in the initialiser list, before the body overwrites it. A variable
    // that was not set is remembered as having no value, which is not the same as one set to an
    // empty text.
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name)
        , m_was(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        set(value);
    }
    // For a variable that was not set this passes a null value, so it is unset again and not left
    // behind empty.
    ~ScopedEnv() { set(m_was.value_or(QByteArray())); }
    // A copy would put the old value back a second time, at some other moment.
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    void set(const QByteArray &value)
    {
        // Null and empty differ here: QByteArray() unsets the variable, while QByteArray("") sets
        // it to an empty text, as in the row where the user asks for no flags.
        if (value.isNull())
            qunsetenv(m_name.constData());
        else
            qputenv(m_name.constData(), value);
    }
    // Kept as a copy because the destructor needs the name again, when the caller's pointer may no
    // longer be good.
    QByteArray m_name;
    std::optional<QByteArray> m_was;
};

} // namespace

// Most tests make a page of their own, so nothing passes from row to row; the paste and copy tests
// share one. The usual pattern is to note messages.size(), act, and then look only at messages
// from that index on, so that an older report is not taken for the answer.
class WebEngineEditorPageTest : public QObject
{
    Q_OBJECT

    // One page for the tests that only send a text and act on it: each page
    // load costs seconds on a busy machine.
    std::unique_ptr<PageFixture> m_shared;
    // Made at the first call and kept afterwards. If the load fails the page is dropped and null
    // returned, so callers have to check the result, and the next caller tries afresh.
    PageFixture *sharedPage()
    {
        if (!m_shared) {
            m_shared = std::make_unique<PageFixture>();
            if (!m_shared->load())
                m_shared.reset();
        }
        return m_shared.get();
    }

private slots:
    // Runs ahead of all tests, because the engine reads the environment variables set here when
    // its first page starts it.
    void initTestCase() { WebEngineEditorPage::prepareEngine(); }
    void cleanupTestCase() { m_shared.reset(); }

    // Every function of the page the app's scripts call is there.
    void pageHasEveryFunctionTheAppCalls()
    {
        PageFixture f;
        QVERIFY(f.load());
        // The names come from the list the scripts themselves provide, so a function added there
        // is looked for here without a change to this test.
        const QStringList names = pagescripts::apiFunctions();
        // An empty list would let the loop below pass without looking at anything; one known name
        // rules that out.
        QVERIFY(names.contains(QStringLiteral("loadMarkdown")));
        QStringList missing;
        for (const QString &name : names) {
            const QString type =
                f.eval(QStringLiteral("typeof window.editorAPI[%1]").arg(scriptLiteral(name))).toString();
            // Collects each missing name with the type found, such as name=undefined, so that one
            // failure shows them all.
            if (type != QLatin1String("function"))
                missing << name + QLatin1Char('=') + type;
        }
        QCOMPARE(missing, QStringList());
    }

    // The engine reads the host's string literal back as exactly the UTF-16
    // units it was made from, whatever they are.
    void scriptLiteralReadsBackExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("plain text, long enough for whole words");
        QTest::newRow("quotes, backslash, slash") << QStringLiteral("\"a\" \\ 'b' </script> c/d");
        // The text holds a zero character in the middle. A string literal knows its length at
        // compile time, so what follows the zero stays part of the text.
        QTest::newRow("control characters") << QStringLiteral("\t\n\r\b\f\u0000\u0001\u001f\u007f x");
        QTest::newRow("separators and byte order mark") << QStringLiteral("a\u2028b\u2029c\ufeffd");
        QTest::newRow("non-ASCII and pairs") << QStringLiteral("\u00e9\u4e2d \U0001F600 \U0001F1F5\U0001F1F9");
        // This row and the next two hold surrogates without a proper partner. That is not valid
        // Unicode text, yet both QString and JavaScript strings can hold it, so it has to arrive
        // unchanged.
        QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + QStringLiteral("tail");
        QTest::newRow("lone low surrogate") << QStringLiteral("head") + QString(QChar(0xDE00));
        QTest::newRow("surrogates reversed") << QString(QChar(0xDE00)) + QString(QChar(0xD83D));
    }
    void scriptLiteralReadsBackExactly()
    {
        QFETCH(QString, text);
        PageFixture f;
        QVERIFY(f.load());
        // Units are compared as numbers because a lone surrogate may not survive the way back as
        // text. The letter "A" is sent as a string and comes back as 65.
        QStringList units;
        for (const QChar c : text)
            units << QString::number(c.unicode());
        // charCodeAt over the length walks UTF-16 units; spreading the string would walk code
        // points and join the two halves of a pair.
        const QString got =
            f.eval(QStringLiteral("(s => Array.from({length: s.length}, (_, i) => s.charCodeAt(i)).join(','))(%1)")
                       .arg(scriptLiteral(text)))
                .toString();
        QCOMPARE(got, units.join(QLatin1Char(',')));
    }

    // The first content update after a load is the text exactly
    // as sent, with its height and its length in grapheme clusters.
    void pushedTextIsEchoedExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << QString() << 0;
        // Five letters of "Title" and four of "bold" make 9. The marks, the blank line and the
        // line ends add nothing.
        QTest::newRow("markup is not counted") << QStringLiteral("# Title\n\n**bold**\n") << 9;
        // Eight characters for the first word, its space and the quoted "hi", ten more up to the
        // closing quote of 'there', and four for "next" make 22.
        QTest::newRow("quotes, backslashes, breaks") << QStringLiteral("say \"hi\" \\ 'there'\n\nnext") << 22;
        // The three joined emoji count as one, as do the accented e and the flag; with the two
        // spaces between them that makes 5.
        QTest::newRow("graphemes, not code units")
            << QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467 e\u0301 \U0001F1F5\U0001F1F9") << 5;
        QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029c") << 5;
        QTest::newRow("ends with a list") << QStringLiteral("# Todo\n\n- a\n- b") << 6;
        QTest::newRow("crlf and trailing blanks") << QStringLiteral("x\r\n\r\ny\r\n\r\n\r\n") << 2;
        // Four for "café", whose accent is a separate mark, one for the sign joined to the a, one
        // for the Korean syllable spelled in three parts, and two spaces make 8.
        QTest::newRow("marks joining plain letters") << QStringLiteral("cafe\u0301 \u0600a \u1100\u1161\u11A8") << 8;
        // The two accented letters and x give 3, the rule 1, then z, the hard break and w another
        // 3.
        QTest::newRow("blocks, a rule and a break each count")
            << QStringLiteral("# A\u0301\n\n- x\n- y\u0308\n\n---\n\nz  \nw") << 7;
        // runs longer than the counter's window
        QTest::newRow("long run of emoji") << QStringLiteral("\U0001F44D\U0001F3FD").repeated(400) << 400;
        // Flags pair up from the start of their run, so a run cut at an odd place counts wrongly:
        // 602 indicators cut after the third give 2 + 300 = 302, not 301.
        QTest::newRow("long run of flags") << QStringLiteral("\U0001F1E9\U0001F1EA").repeated(301) << 301;
    }
    void pushedTextIsEchoedExactly()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        PageFixture f;
        QVERIFY(f.load());
        // Taken before the call, so that both the wait for the echo and the later count start from
        // the same place.
        const qsizetype from = f.messages.size();
        f.page->call(pagescripts::LoadMarkdown{text});
        const auto echo = f.waitFor(QStringLiteral("content"), from);
        QVERIFY(echo);
        QCOMPARE(echo->value(QStringLiteral("content")).toString(), text);
        QCOMPARE(echo->value(QStringLiteral("textLength")).toInt(), length);
        QVERIFY(echo->value(QStringLiteral("height")).toDouble() > 0);
        // nothing else follows: a marker sent now arrives after anything the
        // load may still have reported
        f.sendMarker(QStringLiteral("marker:1"));
        QTRY_COMPARE_WITH_TIMEOUT(f.markers(from), QStringList{QStringLiteral("marker:1")}, webtest::kTimeout);
        // The marker has arrived by now, so a second content report caused by the load would
        // already be in the list.
        QCOMPARE(f.bodiesWith(QStringLiteral("content"), from).size(), 1);
    }

    // With the host from the editor layer: typing in the page changes the
    // host's text, and the host sends nothing back for it.
    void typedEditReachesTheHost()
    {
        auto *page = new WebEngineEditorPage;
        page->view()->resize(288, 300);
        page->view()->show();
        // The spy exists before the host does, so a load that the host starts cannot finish
        // unseen.
        QSignalSpy loads(page, &EditorPage::loadFinished);
        EditorBridge bridge;
        PageEditor host(page, &bridge);
        host.setText(QStringLiteral("Shopping\n\n- milk\n"));
        QVERIFY(loads.wait(webtest::kTimeout));
        // Eight letters of "Shopping" and four of "milk"; the list mark and the line ends are not
        // counted.
        QTRY_COMPARE_WITH_TIMEOUT(bridge.visibleCharCount(), 12, webtest::kTimeout);

        // runJavaScript answers later through a callback, so this runs the event loop until the
        // answer is there. After a timeout the result is an invalid QVariant, which toBool() reads
        // as false.
        auto eval = [&](const QString &script) {
            bool done = false;
            QVariant result;
            page->view()->page()->runJavaScript(script, [&](const QVariant &v) {
                result = v;
                done = true;
            });
            return QTest::qWaitFor([&] { return done; }, webtest::kTimeout) ? result : QVariant();
        };
        page->view()->setFocus();
        page->runJavaScript(QStringLiteral("window.editorAPI.focus()"));
        QVERIFY(QTest::qWaitFor(
            [&] { return eval(QStringLiteral("document.activeElement.classList.contains('ProseMirror')")).toBool(); },
            webtest::kTimeout));
        // Places the caret by hand behind the last letter of the first paragraph, at offset 8 of
        // its text node, so that the typed key lands at a known place.
        QVERIFY(eval(QStringLiteral(R"JS((function () {
            var t = document.querySelector('.ProseMirror p').firstChild;
            var r = document.createRange(); r.setStart(t, t.length); r.collapse(true);
            var s = window.getSelection(); s.removeAllRanges(); s.addRange(r); return true; })())JS"))
                    .toBool());
        // A web view passes its keyboard input to an inner widget, its focus proxy. Keys sent to
        // the view itself would not arrive in the page.
        QWidget *input = page->view()->focusProxy() ? page->view()->focusProxy() : page->view();
        QTest::keyClicks(input, QStringLiteral("!"));
        // Only the first line changes: the list and the final line end have to come back as they
        // were sent.
        QTRY_COMPARE_WITH_TIMEOUT(host.text(), QStringLiteral("Shopping!\n\n- milk\n"), webtest::kTimeout);
        // The host counts the typed text as already known to the page, so it has no difference to
        // send back.
        QCOMPARE(host.lastSyncedText(), host.text());
        // One more than before, for the exclamation mark.
        QCOMPARE(bridge.visibleCharCount(), 13);
    }

    // A click on a task's checkbox sets that task's state in the text as one
    // edit, and leaves the caret where it was; the checkbox carries the
    // task's text as its name for screen readers.
    void taskCheckboxSetsItsTask_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("expected"); // after the click and a typed "z"
        // The z stands at the end of the last item in both list rows, whichever box was clicked,
        // because that is where the caret was before the click.
        QTest::newRow("first of two, unticked") << "- [ ] one\n- [x] two\n" << 0 << "- [x] one\n- [x] twoz\n";
        QTest::newRow("second of two, ticked") << "- [ ] one\n- [x] two\n" << 1 << "- [ ] one\n- [ ] twoz\n";
        // The nested list belongs to the same top-level block, so its item is the last one and
        // takes the z.
        QTest::newRow("nested task") << "- [ ] one\n  - [ ] inner\n" << 1 << "- [ ] one\n  - [x] innerz\n";
    }
    void taskCheckboxSetsItsTask()
    {
        QFETCH(QString, text);
        QFETCH(int, item);
        QFETCH(QString, expected);
        PageFixture f;
        QVERIFY(f.load());
        QVERIFY(f.init(text));
        // In the nested case the outer name reads "oneinner", as the text of an item includes that
        // of the items inside it.
        QCOMPARE(f.eval(QStringLiteral("[...document.querySelectorAll('.ProseMirror li[data-checked] > label > input')]"
                                       ".map(b => b.getAttribute('aria-label')).join('|')"))
                     .toString(),
                 text.contains(QLatin1String("inner"))
                     ? QStringLiteral("Task item checkbox for oneinner|Task item checkbox for inner")
                     : QStringLiteral("Task item checkbox for one|Task item checkbox for two"));
        QVERIFY(f.focusEditor());
        // The whole list is top-level block 0, so its end is the end of the last item.
        QVERIFY(f.placeCaretAtEndOfBlock(0));
        // The centre of the box, in viewport coordinates. The page fills the widget, so they serve
        // as the click position below.
        const QVariantMap box = f.eval(QStringLiteral("(function(){var r=document.querySelectorAll("
                                                      "'.ProseMirror li > label > input')[%1].getBoundingClientRect();"
                                                      " return {x:r.left+r.width/2, y:r.top+r.height/2};})()")
                                           .arg(item))
                                    .toMap();
        const qsizetype from = f.messages.size();
        QTest::mouseClick(
            f.inputWidget(), Qt::LeftButton, Qt::NoModifier,
            QPoint(int(box.value(QStringLiteral("x")).toDouble()), int(box.value(QStringLiteral("y")).toDouble())));
        // This report is both the proof of the tick and the base for the next wait; otherwise the
        // tick's own report could be taken for that of the typed key.
        const auto ticked = f.waitForContentOtherThan(text, from);
        QVERIFY(ticked);
        const auto typed = f.typeKey(Qt::Key_Z, *ticked);
        QVERIFY(typed);
        QCOMPARE(*typed, expected);
    }

    // The accent the host sets colours the caret, links, the quote bar, the
    // checkboxes and (translucently) the selection.
    void accentColoursTheEditor_data()
    {
        // Two spellings of one colour: computed styles come back with a space after each comma,
        // whatever form was sent.
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("rgb");
        QTest::newRow("yellow") << "rgb(255,209,0)"
                                << "255, 209, 0";
        QTest::newRow("blue") << "rgb(20,122,255)"
                              << "20, 122, 255";
    }
    void accentColoursTheEditor()
    {
        QFETCH(QString, accent);
        QFETCH(QString, rgb);
        PageFixture f;
        QVERIFY(f.load());
        QVERIFY(f.init(QStringLiteral("[link](https://example.com)\n\n> quote\n\n- [ ] task\n")));
        f.page->call(pagescripts::SetAccent{accent});
        // The first four values are computed colours. The last is a custom property, which is
        // returned as text, so it is trimmed and compared letter by letter.
        const QString probe = QStringLiteral(R"JS((function () {
            var cs = function (sel) { return getComputedStyle(document.querySelector(sel)); };
            return [cs('.ProseMirror').caretColor, cs('.ProseMirror a').color,
                    cs('.ProseMirror blockquote').borderLeftColor, cs('.ProseMirror input[type=checkbox]').accentColor,
                    getComputedStyle(document.documentElement).getPropertyValue('--accent-selection').trim()].join('|');
          })())JS");
        // One arg() call fills in all five places, since they carry the same number.
        const QString want = QStringLiteral("rgb(%1)|rgb(%1)|rgb(%1)|rgb(%1)|rgba(%1, 0.35)").arg(rgb);
        // Polled, because the call to the page gives no answer when the colour has been applied.
        QTRY_COMPARE_WITH_TIMEOUT(f.eval(probe).toString(), want, webtest::kTimeout);
    }

    // Loading a text is not an edit: undo never goes back past it, neither
    // to an empty editor nor to the text before a change from the host.
    void undoStopsAtTheLoadedText()
    {
        PageFixture f;
        QVERIFY(f.load());
        QVERIFY(f.init(QStringLiteral("one\n")));
        QVERIFY(f.focusEditor());
        QVERIFY(f.placeCaretAtEndOfBlock(0));
        // Makes sure that the history holds an edit, without which the undo below would have
        // nothing to go wrong with.
        QCOMPARE(f.typeKey(Qt::Key_X, QStringLiteral("one\n")).value_or(QString()), QStringLiteral("onex\n"));

        const qsizetype from = f.messages.size();
        f.page->call(pagescripts::LoadMarkdown{QStringLiteral("two\n")});
        QVERIFY(f.waitFor(QStringLiteral("content"), from));
        QVERIFY(f.focusEditor());
        // Pressed twice: if the load were in the history, the first undo could take it back and
        // the second the typed x.
        QTest::keyClick(f.inputWidget(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(f.inputWidget(), Qt::Key_Z, Qt::ControlModifier);
        // An undo that does nothing sends no report to wait for. A typed letter shows the text
        // instead: "twoq" can only come from an unchanged "two".
        QVERIFY(f.placeCaretAtEndOfBlock(0));
        const auto typed = f.typeKey(Qt::Key_Q, QStringLiteral("two\n"));
        QVERIFY(typed);
        QCOMPARE(*typed, QStringLiteral("twoq\n"));
    }

    // All notes share one renderer: when it dies, the page is loaded again and
    // the host sends the note's text anew, so the note does not stay blank.
    void pageComesBackAfterItsRendererDies()
    {
        auto *page = new WebEngineEditorPage;
        page->view()->resize(288, 200);
        page->view()->show();
        // Both spies are in place before the host is made, so that the first load is counted as
        // well.
        QSignalSpy loads(page, &EditorPage::loadFinished);
        QSignalSpy died(page, &WebEngineEditorPage::rendererTerminated);
        EditorBridge bridge;
        PageEditor host(page, &bridge);
        host.setText(QStringLiteral("still here"));
        QTRY_COMPARE_WITH_TIMEOUT(bridge.visibleCharCount(), 10, webtest::kTimeout);
        // Set to 0 by hand, or the wait for 10 further down would be met at once by the old value.
        bridge.setVisibleCharCount(0);

        const QList<pid_t> renderers = rendererProcesses();
        QVERIFY(!renderers.isEmpty());
        // The pids do not tell which renderer serves this page, so all that were found are killed.
        // SIGKILL cannot be caught, so each of them really dies.
        for (pid_t pid : renderers)
            QCOMPARE(::kill(pid, SIGKILL), 0);
        QVERIFY(died.wait(webtest::kTimeout));
        QCOMPARE(died.first().at(0).toBool(), true);
        // The first load and the one after the death make two, and the latest has to have
        // succeeded.
        QTRY_VERIFY_WITH_TIMEOUT(loads.size() >= 2 && loads.last().at(0).toBool(), webtest::kTimeout);
        // "still here" has 10 characters, so the count is back once the text has been sent to the
        // new page and reported.
        QTRY_COMPARE_WITH_TIMEOUT(bridge.visibleCharCount(), 10, webtest::kTimeout);
        QCOMPARE(host.text(), QStringLiteral("still here"));
    }

    // The host's replayed presses and its edge fades, as the page takes them.
    void hostCallsTakeEffect_data()
    {
        using namespace pagescripts;
        using MakeCall = std::function<Call(QPointF)>;
        QTest::addColumn<QString>("target"); // a selector the call points at the centre of
        // A function instead of a finished call, since the position is known only after the page
        // has laid out the text. Rows that need no position ignore it.
        QTest::addColumn<MakeCall>("makeCall");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("expected");
        // Tells the paragraph but not the offset, because which letter lies under the centre
        // depends on the font.
        const QString caret = QStringLiteral(
            "(function(){var s=window.getSelection(); return s.anchorNode.textContent + '|' + s.isCollapsed;})()");
        // Tells the offset as well, for the rows where the caret has to be at the end.
        const QString caretAt = QStringLiteral(
            "(function(){var s=window.getSelection(); return s.anchorNode.textContent + '|' + s.anchorOffset;})()");
        QTest::newRow("caret on a paragraph") << QStringLiteral(".ProseMirror p:nth-child(2)")
                                              << MakeCall([](QPointF at) { return Call(PlaceCaretAt{at}); }) << caret
                                              << QStringLiteral("second line|true");
        // The point lies below both lines in a view 200 px high. "second line" has 11 characters,
        // so offset 11 is its end.
        QTest::newRow("caret below the text")
            << QString() << MakeCall([](QPointF) { return Call(PlaceCaretAt{QPointF(20, 190)}); }) << caretAt
            << QStringLiteral("second line|11");
        QTest::newRow("focus at the end") << QString() << MakeCall([](QPointF) { return Call(FocusEnd{}); }) << caretAt
                                          << QStringLiteral("second line|11");
        // Reads the two custom properties back as text, so the numbers passed have to appear with
        // their unit.
        QTest::newRow("edge fades") << QString() << MakeCall([](QPointF) {
            return Call(SetEdgeFades{52, 0});
        })
                                    << QStringLiteral("(function(){var cs=getComputedStyle(document.documentElement);"
                                                      "return cs.getPropertyValue('--fade-top').trim() + '|' + "
                                                      "cs.getPropertyValue('--fade-bottom').trim();})()")
                                    << QStringLiteral("52px|0px");
    }
    void hostCallsTakeEffect()
    {
        using MakeCall = std::function<pagescripts::Call(QPointF)>;
        QFETCH(QString, target);
        QFETCH(MakeCall, makeCall);
        QFETCH(QString, probe);
        QFETCH(QString, expected);
        PageFixture f(QSize(288, 200));
        QVERIFY(f.load());
        QVERIFY(f.init(QStringLiteral("first\n\nsecond line\n")));
        // Stays at the origin for rows without a target, whose functions do not use it.
        QPointF at;
        if (!target.isEmpty()) {
            const QVariantMap box =
                f.eval(QStringLiteral("(function(){var r=document.querySelector(%1).getBoundingClientRect();"
                                      "return {x:r.left+r.width/2,y:r.top+r.height/2};})()")
                           .arg(jsonstring::scriptLiteral(target)))
                    .toMap();
            // The centre of the target's box, which is where a press on it would go.
            at = QPointF(box.value(QStringLiteral("x")).toDouble(), box.value(QStringLiteral("y")).toDouble());
        }
        f.page->call(makeCall(at));
        // The call returns at once and the page acts on it in its own time, so the probe is
        // repeated until it fits.
        QTRY_COMPARE_WITH_TIMEOUT(f.eval(probe).toString(), expected, webtest::kTimeout);
    }

    // A Ctrl+click the host replays on a link asks the host to open it.
    void replayedCtrlClickOpensTheLink()
    {
        PageFixture f;
        QVERIFY(f.load());
        QVERIFY(f.init(QStringLiteral("see [the site](https://example.com/page) now\n")));
        // Measured in the page itself, so the test does not depend on where the font puts the
        // link.
        const QVariantMap box =
            f.eval(QStringLiteral("(function(){var r=document.querySelector('.ProseMirror a').getBoundingClientRect();"
                                  "return {x:r.left+r.width/2,y:r.top+r.height/2};})()"))
                .toMap();
        const qsizetype from = f.messages.size();
        // No mouse event is sent here. The position goes to the page as a script call, which is
        // how the host replays a press.
        f.page->call(pagescripts::CtrlClickAt{
            QPointF(box.value(QStringLiteral("x")).toDouble(), box.value(QStringLiteral("y")).toDouble())});
        const auto open = f.waitFor(QStringLiteral("openLink"), from);
        QVERIFY(open);
        QCOMPARE(open->value(QStringLiteral("openLink")).toString(), QStringLiteral("https://example.com/page"));
        // The link was handed over and not followed: the view still shows the editor.
        QCOMPARE(f.page->view()->page()->url(), f.page->pageUrl());
    }

    // The format bar's commands change the Markdown of the selection.
    void commandsChangeTheMarkdown_data()
    {
        using namespace pagescripts;
        QTest::addColumn<QString>("note");
        QTest::addColumn<Call>("command");
        QTest::addColumn<QString>("expected");
        // Two paragraphs, of which only the second is selected, so each expected text also shows
        // that the first was left alone.
        const QString note = QStringLiteral("first\n\nhello\n");
        QTest::newRow("bold") << note << Call(ToggleFormat{Toggle::Bold}) << "first\n\n**hello**\n";
        QTest::newRow("italic") << note << Call(ToggleFormat{Toggle::Italic}) << "first\n\n*hello*\n";
        QTest::newRow("underline") << note << Call(ToggleFormat{Toggle::Underline}) << "first\n\n<u>hello</u>\n";
        QTest::newRow("strike") << note << Call(ToggleFormat{Toggle::Strike}) << "first\n\n~~hello~~\n";
        QTest::newRow("inline code") << note << Call(ToggleFormat{Toggle::Code}) << "first\n\n`hello`\n";
        // The number is the heading level; the row with level 0 below goes the other way and takes
        // the heading mark off.
        QTest::newRow("heading 2") << note << Call(SetHeading{2}) << "first\n\n## hello\n";
        QTest::newRow("bullet list") << note << Call(ToggleFormat{Toggle::BulletList}) << "first\n\n- hello\n";
        QTest::newRow("numbered list") << note << Call(ToggleFormat{Toggle::OrderedList}) << "first\n\n1. hello\n";
        QTest::newRow("task list") << note << Call(ToggleFormat{Toggle::TaskList}) << "first\n\n- [ ] hello\n";
        QTest::newRow("code block") << note << Call(ToggleFormat{Toggle::CodeBlock}) << "first\n\n```\nhello\n```\n";
        QTest::newRow("quote") << note << Call(ToggleFormat{Toggle::Blockquote}) << "first\n\n> hello\n";
        QTest::newRow("heading 0 makes a paragraph")
            << QStringLiteral("first\n\n### hello\n") << Call(SetHeading{0}) << "first\n\nhello\n";
        // The same command on text that already has the format removes it again.
        QTest::newRow("bold off again") << QStringLiteral("first\n\n**hello**\n") << Call(ToggleFormat{Toggle::Bold})
                                        << "first\n\nhello\n";
    }
    void commandsChangeTheMarkdown()
    {
        QFETCH(QString, note);
        QFETCH(pagescripts::Call, command);
        QFETCH(QString, expected);
        PageFixture f;
        // Watched from before the load, so that policy messages from the page's start are caught
        // as well as those caused by the command.
        QSignalSpy console(f.page.get(), &WebEngineEditorPage::consoleMessage);
        QVERIFY(f.load());
        QVERIFY(f.init(note));
        QVERIFY(f.focusEditor());
        // Blocks are counted from 0, so this selects "hello".
        QVERIFY(f.eval(selectScript(1)).toBool());
        const qsizetype from = f.messages.size();
        f.page->call(command);
        // Waits for a text that differs from the note, so a repeated report of the old text does
        // not end the wait.
        const auto changed = f.waitForContentOtherThan(note, from);
        QVERIFY(changed);
        // The second argument of the signal is the message's text; it is also what the failure
        // prints.
        QCOMPARE(*changed, expected);
        // the page's own workings stay within its Content-Security-Policy
        for (const QList<QVariant> &m : console)
            QVERIFY2(!m.at(1).toString().contains(QLatin1String("Content Security Policy")),
                     qPrintable(m.at(1).toString()));
    }

    // A selection in the focused editor shows the format bar at the
    // selection's box; losing focus hides it.
    void toolbarReportsFlagsAndRect()
    {
        PageFixture f;
        QVERIFY(f.load());
        QVERIFY(f.init(QStringLiteral("intro line\n\nsome **bold word** here\n")));
        QVERIFY(f.focusEditor());
        const qsizetype from = f.messages.size();
        // Selects four letters inside the longer bold text, so the flags have to come from a part
        // of a styled run.
        QVERIFY(f.eval(selectScript(1, QStringLiteral("bold"))).toBool());
        std::optional<QVariantMap> shown;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Each poll goes through all reports since the selection and keeps the last
                // visible one, so reports that hide the bar are passed over.
                for (const QVariantMap &m : f.bodiesWith(QStringLiteral("toolbar"), from)) {
                    if (m.value(QStringLiteral("toolbar")).toMap().value(QStringLiteral("visible")).toBool())
                        shown = m.value(QStringLiteral("toolbar")).toMap();
                }
                return shown.has_value();
            },
            webtest::kTimeout));
        // The selected word is bold, not slanted, and in a plain paragraph, for which the heading
        // level is 0.
        QCOMPARE(shown->value(QStringLiteral("bold")).toBool(), true);
        QCOMPARE(shown->value(QStringLiteral("italic")).toBool(), false);
        QCOMPARE(shown->value(QStringLiteral("heading")).toInt(), 0);

        const QVariantMap rect = shown->value(QStringLiteral("rect")).toMap();
        // The same box as the DOM gives it for the selection, to compare the report with; less
        // than 1 px of difference is allowed for rounding.
        const QVariantMap dom =
            f.eval(QStringLiteral("(function(){var r=window.getSelection().getRangeAt(0).getBoundingClientRect();"
                                  "return {x:r.left,y:r.top,w:r.width,h:r.height};})()"))
                .toMap();
        for (const char *key : {"x", "y", "w", "h"})
            QVERIFY2(qAbs(rect.value(QLatin1String(key)).toDouble() - dom.value(QLatin1String(key)).toDouble()) < 1.0,
                     key);
        // Two empty boxes would agree as well, so the size and the place also need lower limits.
        QVERIFY(rect.value(QStringLiteral("w")).toDouble() > 10);
        QVERIFY(rect.value(QStringLiteral("h")).toDouble() > 5);
        // the second line of text sits below the first paragraph
        QVERIFY(rect.value(QStringLiteral("y")).toDouble() > 10);
        QVERIFY(rect.value(QStringLiteral("x")).toDouble() > 0);

        // Noted afresh, so the report that showed the bar cannot be taken for the one that hides
        // it.
        const qsizetype beforeBlur = f.messages.size();
        f.page->call(pagescripts::Blur{});
        const auto hidden = f.waitFor(QStringLiteral("toolbar"), beforeBlur);
        QVERIFY(hidden);
        QCOMPARE(hidden->value(QStringLiteral("toolbar")).toMap().value(QStringLiteral("visible")).toBool(), false);
    }

    // A note taller than the view scrolls inside the page and says how much is
    // hidden above and below.
    void scrollReportsHiddenExtents()
    {
        // Only 160 px high, so that most of the forty paragraphs lie outside the view.
        PageFixture f(QSize(288, 160));
        QVERIFY(f.load());
        QStringList paragraphs;
        for (int i = 0; i < 40; ++i)
            paragraphs << QStringLiteral("Paragraph number %1").arg(i);
        // Taken before init(), because scroll reports may arrive while the text is still being
        // loaded.
        const qsizetype from = f.messages.size();
        QVERIFY(f.init(paragraphs.join(QStringLiteral("\n\n"))));
        // the latest report tells: an earlier one may predate the last layout
        const auto latestScroll = [&f](qsizetype after) {
            // Before the first report this gives an empty map, which the caller has to tell from a
            // report.
            const QList<QVariantMap> reports = f.bodiesWith(QStringLiteral("scroll"), after);
            return reports.isEmpty() ? QVariantMap() : reports.last().value(QStringLiteral("scroll")).toMap();
        };
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         // contains() is needed because a missing value also converts to 0.0 and
                         // would pass for a page that stands at its top.
                         const QVariantMap top = latestScroll(from);
                         return top.contains(QStringLiteral("top"))
                                && top.value(QStringLiteral("top")).toDouble() == 0.0
                                && top.value(QStringLiteral("bottom")).toDouble() > 500;
                     },
                     webtest::kTimeout),
                 QJsonDocument(QJsonObject::fromVariantMap(latestScroll(from))).toJson(QJsonDocument::Compact));

        const qsizetype beforeScroll = f.messages.size();
        // Far beyond the end on purpose: the browser stops at the last possible position, which
        // therefore need not be computed.
        f.page->runJavaScript(QStringLiteral("document.body.scrollTo(0, 1e6)"));
        std::optional<QVariantMap> end;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const QVariantMap &m : f.bodiesWith(QStringLiteral("scroll"), beforeScroll)) {
                    const QVariantMap s = m.value(QStringLiteral("scroll")).toMap();
                    // Less than one pixel and not exactly zero, as scroll positions can be
                    // fractions.
                    if (s.value(QStringLiteral("bottom")).toDouble() < 1)
                        end = s;
                }
                return end.has_value();
            },
            webtest::kTimeout));
        // What was hidden below at first is now hidden above, with the same limit as before.
        QVERIFY(end->value(QStringLiteral("top")).toDouble() > 500);
    }

    // The height is what the content needs, and it is told again when the
    // width changes the wrapping.
    void heightFollowsContentAndWidth()
    {
        // Tall enough that the long text stays below 600 px, so a page stretched to its view would
        // show up.
        PageFixture f(QSize(400, 600));
        QVERIFY(f.load());
        const auto one = f.init(QStringLiteral("one line"));
        QVERIFY(one);
        // 120 words of four letters and the spaces between them: 599 characters, enough for many
        // lines at either width.
        const QString longText = QStringLiteral("word ").repeated(120).trimmed();
        const auto many = f.init(longText);
        QVERIFY(many);
        const double oneHeight = one->value(QStringLiteral("height")).toDouble();
        const double wide = many->value(QStringLiteral("height")).toDouble();
        // A range and not a number, since the height of a line depends on the font installed.
        QVERIFY2(oneHeight >= 14 && oneHeight <= 30, qPrintable(QString::number(oneHeight)));
        QVERIFY(wide > 3 * oneHeight);
        // the page does not stretch to the view: its content height is its own
        QVERIFY(wide < 600);

        const qsizetype from = f.messages.size();
        f.page->view()->resize(200, 600);
        std::optional<double> narrow;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const QVariantMap &m : f.bodiesWith(QStringLiteral("height"), from)) {
                    // Content reports carry a height too. Only a report without content is one
                    // that the change of layout caused.
                    if (!m.contains(QStringLiteral("content")))
                        narrow = m.value(QStringLiteral("height")).toDouble();
                }
                // Half the width means roughly twice the lines. The factor 1.5 leaves room for
                // uneven line ends and for space that does not grow with the text.
                return narrow && *narrow > wide * 1.5;
            },
            webtest::kTimeout));
    }

    // Only the page's own files: a remote image and an inline script are
    // refused by the page's Content-Security-Policy.
    void contentSecurityPolicyRefusesForeignContent_data()
    {
        QTest::addColumn<QString>("inject");
        QTest::addColumn<QString>("directive");
        // The policy is applied before a request goes out, so these rows do not depend on a
        // network.
        QTest::newRow("remote image") << "var i = document.createElement('img'); i.src = "
                                         "'https://example.com/pixel.png'; document.body.appendChild(i);"
                                      << "img-src";
        QTest::newRow("inline script") << "var s = document.createElement('script'); s.textContent = 'window.__ran = "
                                          "true'; document.body.appendChild(s);"
                                       << "script-src";
        QTest::newRow("fetch") << "fetch('https://example.com/data').catch(function () {});"
                               << "connect-src";
        QTest::newRow("remote stylesheet") << "var l = document.createElement('link'); l.rel = 'stylesheet'; l.href = "
                                              "'https://example.com/x.css'; document.head.appendChild(l);"
                                           << "style-src";
    }
    void contentSecurityPolicyRefusesForeignContent()
    {
        QFETCH(QString, inject);
        QFETCH(QString, directive);
        PageFixture f;
        QVERIFY(f.load());
        // The listener has to be there before the forbidden content is added, as the event is sent
        // only once for it.
        f.eval(QStringLiteral("window.__violations = [];"
                              "document.addEventListener('securitypolicyviolation', function (e) {"
                              "  window.__violations.push(e.effectiveDirective); });"
                              "true"));
        // The closing true gives the script a plain value to return, where the last statement
        // might otherwise yield a DOM node or a promise.
        f.eval(inject + QStringLiteral(";true"));
        // Looks for the directive as a part of the text, because the browser may name a narrower
        // one, such as script-src-elem for script-src.
        QVERIFY(QTest::qWaitFor(
            [&] { return f.eval(QStringLiteral("window.__violations.join(',')")).toString().contains(directive); },
            webtest::kTimeout));
        // The inline script would have set this mark; a report of the violation alone would not
        // show that it did not run.
        QCOMPARE(f.eval(QStringLiteral("window.__ran === true")).toBool(), false);
    }

    // Images load only from the page itself or data: URLs, never from another
    // folder of the disk.
    void imagesOutsideThePageAreRefused_data()
    {
        QTest::addColumn<bool>("inOtherFolder");
        QTest::addColumn<bool>("loads");
        // Shows that images can load in the page at all; without it, a refusal in the other row
        // would mean little.
        QTest::newRow("data url loads") << false << true;
        QTest::newRow("file in another folder is refused") << true << false;
    }
    void imagesOutsideThePageAreRefused()
    {
        QFETCH(bool, inOtherFolder);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A real image is written to disk, so that the error cannot come from a missing or broken
        // file.
        QImage pixel(4, 4, QImage::Format_RGB32);
        pixel.fill(Qt::red);
        const QString path = dir.filePath(QStringLiteral("pixel.png"));
        QVERIFY(pixel.save(path));
        const QString src =
            inOtherFolder
                ? QUrl::fromLocalFile(path).toString()
                : QStringLiteral(
                    "data:image/"
                    "png;base64,"
                    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
        PageFixture f;
        QVERIFY(f.load());
        // The outcome is kept on window because the image loads after the script has returned.
        // Both handlers end the waiting state, so the test does not have to sit out a timeout to
        // see a refusal.
        f.eval(QStringLiteral("window.__img = 'pending'; var i = new Image();"
                              "i.onload = function () { window.__img = 'loaded'; };"
                              "i.onerror = function () { window.__img = 'refused'; };"
                              "i.src = %1; true")
                   .arg(scriptLiteral(src)));
        // Waits for either outcome; which one it was is compared afterwards.
        QVERIFY(QTest::qWaitFor(
            [&] { return f.eval(QStringLiteral("window.__img")).toString() != QLatin1String("pending"); },
            webtest::kTimeout));
        QCOMPARE(f.eval(QStringLiteral("window.__img")).toString(),
                 loads ? QStringLiteral("loaded") : QStringLiteral("refused"));
    }

    // A page that loads but never says it is ready cannot reach us: it is
    // loaded again, but not endlessly, and the host sends the text to the
    // page that finally speaks. The stand-in page loads the channel script as
    // the real one does, counts its loads in window.name (kept across loads
    // of the same page) and is ready only at the load given.
    void pageThatNeverSaysReadyIsLoadedAgain_data()
    {
        QTest::addColumn<int>("readyAtLoad"); // 0: never
        QTest::addColumn<int>("expectedReloads");
        QTest::newRow("ready at once") << 1 << 0;
        QTest::newRow("ready when loaded again") << 2 << 1;
        // Two reloads after the first load, three loads in all, and then the page is given up.
        QTest::newRow("never ready") << 0 << 2;
    }
    void pageThatNeverSaysReadyIsLoadedAgain()
    {
        QFETCH(int, readyAtLoad);
        QFETCH(int, expectedReloads);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The count starts at 1, so a value of 0 for readyAtLoad is never met. The page passes its
        // count in the place of the text's length, which later tells the test which load answered.
        QVERIFY(writeStandInPage(dir, QByteArray("var n = Number(window.name || 0) + 1; window.name = String(n);"
                                                 "new QWebChannel(qt.webChannelTransport, function (channel) {"
                                                 "  var host = channel.objects.veltropHost;"
                                                 "  window.editorAPI = { loadMarkdown: function (text) {"
                                                 "    host.reportContent(text, n, null); } };"
                                                 "  if (n === ")
                                          + QByteArray::number(readyAtLoad)
                                          + ") host.ready();"
                                            "});"));
        const ScopedEnv resources("VELTROP_RESOURCE_DIR", dir.path().toLocal8Bit());

        auto *page = new WebEngineEditorPage;
        page->view()->resize(288, 200);
        page->view()->show();
        // A short wait in milliseconds, as the rows with silent loads have to sit it out once for
        // each of them.
        page->setReadyTimeout(300);
        // All four spies are connected before the host gets its text, so the counts below cover
        // the first load as well.
        QSignalSpy loads(page, &EditorPage::loadFinished);
        QSignalSpy readies(page, &EditorPage::ready);
        QSignalSpy reloaded(page, &WebEngineEditorPage::silentPageReloaded);
        QSignalSpy messages(page, &EditorPage::contentReported);
        EditorBridge bridge;
        PageEditor host(page, &bridge);
        host.setText(QStringLiteral("typed before"));
        // One load more than reloads: "ready when loaded again" has one reload and therefore two
        // loads.
        QTRY_COMPARE_WITH_TIMEOUT(loads.size(), expectedReloads + 1, webtest::kTimeout);
        if (readyAtLoad) {
            QTRY_COMPARE_WITH_TIMEOUT(readies.size(), 1, webtest::kTimeout);
            QVERIFY(page->isReady());
            // the text went to the page that spoke, and to no other
            QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, webtest::kTimeout);
            QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("typed before"));
            QCOMPARE(messages.at(0).at(1).toInt(), readyAtLoad); // the load it came from
        }
        // once the last load's wait for "ready" is over, nothing more happens
        QTRY_VERIFY_WITH_TIMEOUT(loads.size() == expectedReloads + 1 && !page->isAwaitingReady(), webtest::kTimeout);
        // Counted only now, when no timer can add a reload any more.
        QCOMPARE(reloaded.size(), expectedReloads);
        QCOMPARE(loads.size(), expectedReloads + 1);
        QCOMPARE(readies.size(), readyAtLoad ? 1 : 0);
        QCOMPARE(host.isLoaded(), readyAtLoad != 0);
        // The host keeps the text in each case, even when no page ever took it.
        QCOMPARE(host.text(), QStringLiteral("typed before"));
    }

    // The page owns its channel: the host injects no script at all, and the
    // page still says it is ready, takes its text and reaches the host once
    // per call. (Pages once depended on injected scripts, which Chromium
    // now and then left out, leaving a note that could not save.)
    void pageStartedWithoutItsScriptsStillSpeaks()
    {
        PageFixture f;
        // Emptied before the load, so that a page depending on a script from the host would fail
        // here.
        f.page->view()->page()->scripts().clear();
        QVERIFY(f.load());
        // Checked again after the load, since the loading itself could have added a script.
        QVERIFY(f.page->view()->page()->scripts().toList().isEmpty());
        // One load gives one "ready"; a second would make the host send its text twice.
        QCOMPARE(f.readies.size(), 1);
        const auto echo = f.init(QStringLiteral("still *here*\n"));
        QVERIFY(echo);
        QCOMPARE(echo->value(QStringLiteral("content")).toString(), QStringLiteral("still *here*\n"));
        const qsizetype from = f.messages.size();
        // If the page were connected twice, the marker would arrive twice and the list below would
        // not match.
        f.sendMarker(QStringLiteral("marker:1"));
        QTRY_COMPARE_WITH_TIMEOUT(f.markers(from), QStringList{QStringLiteral("marker:1")}, webtest::kTimeout);
        // the page's line to the host is its own: nothing of it is left on window
        QCOMPARE(f.eval(QStringLiteral("typeof window.webkit")).toString(), QStringLiteral("undefined"));
    }

    // The channel script is the one thing from outside its folder the page
    // may load: other Qt resources are refused.
    void onlyTheChannelScriptComesFromQtResources_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loads");
        QTest::newRow("channel script") << "qrc:///qtwebchannel/qwebchannel.js" << true;
        // Which other files exist depends on how the program is built, so the first one found
        // serves as the example.
        QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QLatin1String("qwebchannel.js"))) {
                // The path starts with a colon and a slash; cutting off the colon gives a URL with
                // three slashes, the form the channel script's own URL has.
                QTest::newRow("another Qt resource") << QStringLiteral("qrc://") + path.mid(1) << false;
                break;
            }
        }
        // The same resource under another URL: the exception holds for the exact URL only, so the
        // query is enough to have it refused.
        QTest::newRow("channel script with a query") << "qrc:///qtwebchannel/qwebchannel.js?x=1" << false;
    }
    void onlyTheChannelScriptComesFromQtResources()
    {
        QFETCH(QString, url);
        QFETCH(bool, loads);
        // a refusal means something only for a resource that is there
        QVERIFY(QFile::exists(QLatin1Char(':') + QUrl(url).path()));
        PageFixture f;
        QVERIFY(f.load());
        // A script element starts to load only once it is in the document, which is why it is
        // appended, unlike the image in the earlier test.
        f.eval(QStringLiteral("window.__script = 'pending'; var s = document.createElement('script');"
                              "s.onload = function () { window.__script = 'loaded'; };"
                              "s.onerror = function () { window.__script = 'refused'; };"
                              "s.src = %1; document.body.appendChild(s); true")
                   .arg(scriptLiteral(url)));
        // Either handler ends the wait, so a refusal shows as quickly as a load.
        QVERIFY(QTest::qWaitFor(
            [&] { return f.eval(QStringLiteral("window.__script")).toString() != QLatin1String("pending"); },
            webtest::kTimeout));
        QCOMPARE(f.eval(QStringLiteral("window.__script")).toString(),
                 loads ? QStringLiteral("loaded") : QStringLiteral("refused"));
    }

    // The page never leaves editor.html, and opens no windows.
    void navigationAwayIsRefused_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("location") << "location.href = 'https://example.com/'";
        QTest::newRow("other local file") << "location.href = 'file:///etc/hostname'";
    }
    void navigationAwayIsRefused()
    {
        QFETCH(QString, script);
        PageFixture f;
        QVERIFY(f.load());
        // Connected before the script runs, as the attempt may be reported right after it.
        QSignalSpy blocked(f.page.get(), &WebEngineEditorPage::navigationBlocked);
        // The result is not waited for: what counts is the signal, and a script that navigates may
        // not come back with an answer.
        f.page->runJavaScript(script);
        QVERIFY(blocked.wait(webtest::kTimeout));
        // The view's address has not changed, and the function asked for below shows that the page
        // itself is still alive.
        QCOMPARE(f.page->view()->page()->url(), f.page->pageUrl());
        QCOMPARE(f.eval(QStringLiteral("typeof window.editorAPI.loadMarkdown")).toString(), QStringLiteral("function"));
    }

    void newWindowsAreRefused()
    {
        PageFixture f;
        QVERIFY(f.load());
        // window.open() gives null when no window was made, so the refusal can be read from the
        // call itself.
        QCOMPARE(f.eval(QStringLiteral("window.open('https://example.com/') === null")).toBool(), true);
        QCOMPARE(f.page->view()->page()->url(), f.page->pageUrl());
    }

    // Ctrl-click on a link asks the host to open it; a plain click does not.
    // The Ctrl-click leaves the caret, the selection and the text alone: the
    // next key goes where the caret was.
    void ctrlClickOnLinkAsksTheHost()
    {
        PageFixture f;
        QVERIFY(f.load());
        const QString text = QStringLiteral("go to [the site](https://example.com/page) now");
        QVERIFY(f.init(text));
        QVERIFY(f.focusEditor());
        const QVariantMap box =
            f.eval(QStringLiteral("(function(){var r=document.querySelector('.ProseMirror a').getBoundingClientRect();"
                                  "return {x:r.left+r.width/2,y:r.top+r.height/2};})()"))
                .toMap();
        // Rounded down to whole pixels; the middle of the link leaves enough room for that.
        const QPoint at(int(box.value(QStringLiteral("x")).toDouble()), int(box.value(QStringLiteral("y")).toDouble()));

        // Taken before the plain click, so the later count of exactly one openLink covers both
        // clicks: had the plain one asked as well, there would be two.
        const qsizetype from = f.messages.size();
        QTest::mouseClick(f.inputWidget(), Qt::LeftButton, Qt::NoModifier, at);
        // Gives both ends of the selection and whether it is empty, so that a moved caret and a
        // started selection both show as a different text.
        const QString caret = QStringLiteral(
            "(function(){var s=window.getSelection(); return s.anchorNode.textContent + '|' + s.anchorOffset"
            " + '|' + s.focusOffset + '|' + s.isCollapsed;})()");
        // The engine takes the click in its own time: let it land in the link
        // before the caret is moved away, or it lands afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(f.eval(caret).toString().startsWith(QStringLiteral("the site|")), webtest::kTimeout);
        // The text node behind the link is " now", four characters long, so the caret's offset has
        // to be 4 at both ends.
        QVERIFY(f.placeCaretAtEndOfBlock(0));
        QTRY_COMPARE_WITH_TIMEOUT(f.eval(caret).toString(), QStringLiteral(" now|4|4|true"), webtest::kTimeout);
        // A second mark, for the checks that concern the Ctrl-click alone; the plain click may
        // well have caused reports of its own.
        const qsizetype beforeCtrl = f.messages.size();
        QTest::mouseClick(f.inputWidget(), Qt::LeftButton, Qt::ControlModifier, at);
        const auto open = f.waitFor(QStringLiteral("openLink"), from);
        QVERIFY(open);
        QCOMPARE(open->value(QStringLiteral("openLink")).toString(), QStringLiteral("https://example.com/page"));
        // The text must have been asked for once only, over both clicks.
        QCOMPARE(f.bodiesWith(QStringLiteral("openLink"), from).size(), 1);
        QCOMPARE(f.page->view()->page()->url(), f.page->pageUrl());

        // nothing moved, nothing was selected, the format bar never asked to show
        QCOMPARE(f.eval(caret).toString(), QStringLiteral(" now|4|4|true"));
        // The editor still has the focus, without which the key sent below would go nowhere.
        QCOMPARE(f.eval(QStringLiteral("document.activeElement.classList.contains('ProseMirror')")).toBool(), true);
        for (const QVariantMap &m : f.bodiesWith(QStringLiteral("toolbar"), beforeCtrl))
            QVERIFY(!m.value(QStringLiteral("toolbar")).toMap().value(QStringLiteral("visible")).toBool());
        // No content report means that the text was not touched.
        QVERIFY(f.bodiesWith(QStringLiteral("content"), beforeCtrl).isEmpty());
        // The last proof of the caret's place: the x has to land at the end of the text and not
        // inside the link.
        const auto typed = f.typeKey(Qt::Key_X, text);
        QVERIFY(typed);
        QCOMPARE(*typed, text + QLatin1Char('x'));
    }

    // The focus calls the host makes before it hands over keys typed early
    // take the editor and the caret within the call itself: a key sent right
    // after them must not depend on a frame coming first.
    void focusCallsTakeTheCaretAtOnce_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("caret"); // node text | offset, right after the call
        QTest::newRow("caret at the end") << "focusEnd"
                                          << "two|3";
        // After a load the caret is at the start of the text, so plain focus() has to bring it
        // back there, at offset 0 of "one".
        QTest::newRow("caret where the editor had it") << "focus"
                                                       << "one|0";
    }
    void focusCallsTakeTheCaretAtOnce()
    {
        QFETCH(QString, call);
        QFETCH(QString, caret);
        PageFixture f;
        QVERIFY(f.load());
        QVERIFY(f.init(QStringLiteral("one\n\ntwo")));
        // Takes the focus away first and confirms that it is gone, so that "true" in the result
        // can only come from the call.
        QVERIFY(
            f.eval(QStringLiteral("document.activeElement.blur(); document.activeElement === document.body")).toBool());
        // The call and the reading are one script. Nothing can run between them, no frame and no
        // timer, so a caret that is set later would be missed, as intended.
        const QString got =
            f.eval(QStringLiteral("(function(){window.editorAPI.%1();var s=window.getSelection();"
                                  "return document.activeElement.classList.contains('ProseMirror') + '|' +"
                                  " s.focusNode.textContent + '|' + s.focusOffset;})()")
                       .arg(call))
                .toString();
        QCOMPARE(got, QStringLiteral("true|") + caret);
    }

    // A press in the page but outside the text (below the last line, in the
    // margin beside a line) puts the caret at the nearest place in the text
    // and keeps the editor focused.
    void pressOutsideTheTextPlacesTheCaret_data()
    {
        // A word and not a point, because the position depends on the size of the text, which is
        // known only after the load.
        QTest::addColumn<QString>("where"); // "below" or "beside"
        QTest::addColumn<QString>("expected");
        QTest::newRow("below the last line: end of text") << "below"
                                                          << "first line\n\nsecond linex";
        QTest::newRow("right of the first line: its end") << "beside"
                                                          << "first linex\n\nsecond line";
    }
    void pressOutsideTheTextPlacesTheCaret()
    {
        QFETCH(QString, where);
        QFETCH(QString, expected);
        PageFixture f(QSize(288, 200));
        QVERIFY(f.load());
        const QString text = QStringLiteral("first line\n\nsecond line");
        QVERIFY(f.init(text));
        QVERIFY(f.focusEditor());
        QVERIFY(f.placeCaretAtEndOfBlock(0));
        // Takes the right and lower edge of the whole editor, and the middle of its first line for
        // the height of the press beside it.
        const QVariantMap box =
            f
                .eval(QStringLiteral(
                    "(function(){var e=document.querySelector('.ProseMirror'), p=e.children[0].getBoundingClientRect(),"
                    " r=e.getBoundingClientRect(); return {right:r.right, bottom:r.bottom, "
                    "line:p.top+p.height/2};})()"))
                .toMap();
        // Either 40 px below the editor's box or 3 px to the right of it, outside the text both
        // times.
        const QPoint at = where == QLatin1String("below")
                              ? QPoint(20, int(box.value(QStringLiteral("bottom")).toDouble()) + 40)
                              : QPoint(int(box.value(QStringLiteral("right")).toDouble()) + 3,
                                       int(box.value(QStringLiteral("line")).toDouble()));
        // The point must still lie in the view of 288 by 200, or the press would miss the page.
        QVERIFY(at.y() < 200 && at.x() < 288);
        if (where == QLatin1String("below"))
            QVERIFY(f.placeCaretAtEndOfBlock(0)); // somewhere else first
        QTest::mouseClick(f.inputWidget(), Qt::LeftButton, Qt::NoModifier, at);
        // The press must not take the focus from the editor; the key typed next depends on it.
        QVERIFY(QTest::qWaitFor(
            [&] { return f.eval(QStringLiteral("document.activeElement.classList.contains('ProseMirror')")).toBool(); },
            webtest::kTimeout));
        // The x shows where the caret went, since it appears in the reported text at that place.
        const auto typed = f.typeKey(Qt::Key_X, text);
        QVERIFY(typed);
        QCOMPARE(*typed, expected);
    }

    // The format bar follows the selection when the text scrolls, and hides
    // while the selection is scrolled out of view.
    void toolbarFollowsTheSelectionOnScroll()
    {
        PageFixture f(QSize(288, 160));
        QVERIFY(f.load());
        QStringList paragraphs;
        for (int i = 0; i < 40; ++i)
            paragraphs << QStringLiteral("Paragraph number %1").arg(i);
        QVERIFY(f.init(paragraphs.join(QStringLiteral("\n\n"))));
        QVERIFY(f.focusEditor());
        const qsizetype from = f.messages.size();
        // a word in the view's lower half, so that a wheel turn keeps it in view
        const int lower = f.eval(QStringLiteral("Array.from(document.querySelectorAll('.ProseMirror p')).findIndex(p "
                                                "=> p.getBoundingClientRect().top > 85)"))
                              .toInt();
        // findIndex gives -1 when no paragraph is low enough, which fails here too.
        QVERIFY(lower > 0);
        // The index was counted among paragraphs but is used among top-level blocks. The two agree
        // because this note consists of paragraphs only.
        QVERIFY(f.eval(selectScript(lower, QStringLiteral("number"))).toBool());
        // the latest toolbar report after `after` for which accept() holds
        const auto latestToolbar = [&f](qsizetype after, auto accept) {
            // Judges just the newest report at each poll, so a state that has passed does not
            // count. When none fits in time the result is empty, and callers check for that.
            std::optional<QVariantMap> found;
            (void)QTest::qWaitFor(
                [&] {
                    const QList<QVariantMap> reports = f.bodiesWith(QStringLiteral("toolbar"), after);
                    if (!reports.isEmpty() && accept(reports.last().value(QStringLiteral("toolbar")).toMap()))
                        found = reports.last().value(QStringLiteral("toolbar")).toMap();
                    return found.has_value();
                },
                webtest::kTimeout);
            return found;
        };
        // Also false when the report lacks the value, so an incomplete report counts as hidden.
        const auto visible = [](const QVariantMap &t) { return t.value(QStringLiteral("visible")).toBool(); };
        const auto y = [](const QVariantMap &t) {
            return t.value(QStringLiteral("rect")).toMap().value(QStringLiteral("y")).toDouble();
        };
        // Its place is the starting point for all the comparisons that follow.
        const auto shown = latestToolbar(from, visible);
        QVERIFY(shown);
        const double y0 = y(*shown);
        // In the lower half of the 160 px view, which leaves room above for the word to move up
        // and stay visible.
        QVERIFY(y0 > 80 && y0 < 140);

        // a wheel turn, as the user scrolls
        const qsizetype beforeWheel = f.messages.size();
        const QPointF inside(100, 80);
        // An angle of -120 is one notch of a usual wheel, turned down. The pixel delta stays
        // empty, as with a plain mouse.
        QWheelEvent wheel(inside, f.inputWidget()->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f.inputWidget(), &wheel);
        // Asks for a move of more than 10 px, so that a repeated report of the old place does not
        // end the wait.
        const auto moved =
            latestToolbar(beforeWheel, [&](const QVariantMap &t) { return visible(t) && y(t) < y0 - 10; });
        QVERIFY2(moved, "the bar's place follows the wheel");
        const double scrolled = f.eval(QStringLiteral("document.body.scrollTop")).toDouble();
        QVERIFY(scrolled > 10);
        // The bar has to move by as much as the text: a word at y = 100 has to be reported at 60
        // after scrolling by 40.
        QVERIFY(qAbs(y(*moved) - (y0 - scrolled)) < 1.0);

        const qsizetype beforeAway = f.messages.size();
        // Jumps to the end, far enough to take the selected word out of the view.
        f.page->runJavaScript(QStringLiteral("document.body.scrollTo(0, 1e6)"));
        QVERIFY2(latestToolbar(beforeAway, [&](const QVariantMap &t) { return !visible(t); }),
                 "out of view, the bar hides");

        const qsizetype beforeBack = f.messages.size();
        f.page->runJavaScript(QStringLiteral("document.body.scrollTo(0, 0)"));
        const auto back = latestToolbar(beforeBack, visible);
        QVERIFY2(back, "back in view, the bar shows again");
        // At the top again the word is where it started, so the report has to give the first place
        // once more.
        QVERIFY(qAbs(y(*back) - y0) < 1.0);
    }

    // What a paste brings is kept as far as Markdown can hold it: plain text
    // is read as Markdown, HTML keeps its tables, images (as text, never
    // loaded), ticks and the weight its styles give.
    void pasteKeepsWhatMarkdownCanHold_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");
        const QString plain = QStringLiteral("text/plain");
        const QString html = QStringLiteral("text/html");
        QTest::newRow("heading") << plain << "## Pasted heading"
                                 << "## Pasted heading";
        QTest::newRow("bullets") << plain << "- a\n- b"
                                 << "- a\n- b";
        QTest::newRow("numbered") << plain << "1. x"
                                  << "1. x";
        // The language, the line breaks and the indentation inside the fence have to come through
        // unchanged.
        QTest::newRow("fenced code") << plain << "```js\nlet a = 1\n  b\n```"
                                     << "```js\nlet a = 1\n  b\n```";
        QTest::newRow("link") << plain << "[link](https://example.com/x)"
                              << "[link](https://example.com/x)";
        QTest::newRow("line break") << plain << "line one\nline two"
                                    << "line one\nline two";
        // Blanks at the start of a line usually mean nothing in Markdown, yet here they are part
        // of what was pasted and have to stay.
        QTest::newRow("leading spaces") << plain << "  two spaces first"
                                        << "  two spaces first";
        // A bar inside a cell would end the cell in a Markdown table, so it has to come out with a
        // backslash before it.
        QTest::newRow("html table") << html
                                    << "<table><thead><tr><th>a</th><th>b</th></tr></thead>"
                                       "<tbody><tr><td>1</td><td>2 | 3</td></tr></tbody></table>"
                                    << "| a | b |\n| --- | --- |\n| 1 | 2 \\| 3 |";
        QTest::newRow("html image") << html << "<p>see <img src=\"https://example.com/p.png\" alt=\"a cat\"> here</p>"
                                    << "see ![a cat](https://example.com/p.png) here";
        QTest::newRow("html task list")
            << html
            << "<ul class=\"contains-task-list\"><li class=\"task-list-item\"><input type=\"checkbox\" checked "
               "disabled> done</li><li class=\"task-list-item\"><input type=\"checkbox\" disabled> open</li></ul>"
            << "- [x] done\n- [ ] open";
        // The outer b element says normal weight in its style, so the tag alone must not make the
        // text bold. Of the spans inside, the one with weight 700 is bold and the one with 400 is
        // not.
        QTest::newRow("office bold wrapper")
            << html
            << "<meta charset=\"utf-8\"><b style=\"font-weight:normal;\" id=\"docs-internal-guid-1\"><p dir=\"ltr\">"
               "<span style=\"font-weight:400\">plain </span><span style=\"font-weight:700\">strong</span></p></b>"
            << "plain **strong**";
        // Here 600 already counts as bold, so the limit lies above 400 and not above 600.
        QTest::newRow("styled spans") << html
                                      << "<p>a <span style=\"font-style:italic\">slanted</span> and <span "
                                         "style=\"font-weight: 600\">heavy</span> word</p>"
                                      << "a *slanted* and **heavy** word";
    }
    void pasteKeepsWhatMarkdownCanHold()
    {
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(QString, expected);
        PageFixture *shared = sharedPage();
        QVERIFY(shared);
        PageFixture &f = *shared;
        // The page is shared between rows, so whatever the last one left is replaced by an empty
        // text.
        QVERIFY(f.init(QString()));
        QVERIFY(f.focusEditor());
        const qsizetype from = f.messages.size();
        // The event brings its own data, so the system's clipboard is neither needed nor changed.
        // It has to be cancelable for the editor to take over the paste from the browser.
        f.page->runJavaScript(QStringLiteral("(function () { var dt = new DataTransfer(); dt.setData(%1, %2);"
                                             "document.querySelector('.ProseMirror').dispatchEvent(new ClipboardEvent("
                                             "'paste', {clipboardData: dt, bubbles: true, cancelable: true})); })()")
                                  .arg(scriptLiteral(type), scriptLiteral(data)));
        // The editor was empty, so the first text that is not empty is the result of the paste.
        const auto pasted = f.waitForContentOtherThan(QString(), from);
        QVERIFY(pasted);
        QCOMPARE(*pasted, expected);
        // nothing was fetched for the image: the page holds no <img> at all
        QCOMPARE(f.eval(QStringLiteral("document.querySelectorAll('.ProseMirror img:not(.ProseMirror-separator)')"
                                       ".length"))
                     .toInt(),
                 0);
    }

    // A copy puts the selection's Markdown on the clipboard as plain text.
    void copyPutsMarkdownOnTheClipboard_data()
    {
        // The notes end without a line break, because the copied text is compared with them as it
        // is.
        QTest::addColumn<QString>("note");
        QTest::newRow("bullets") << "- a\n- b";
        QTest::newRow("tasks") << "- [x] done\n- [ ] open";
        QTest::newRow("heading and styles") << "# Title\n\nsome **bold** and *slanted* text";
        QTest::newRow("code") << "```\nx = 1\n```\n\nafter";
    }
    void copyPutsMarkdownOnTheClipboard()
    {
        QFETCH(QString, note);
        PageFixture *shared = sharedPage();
        QVERIFY(shared);
        PageFixture &f = *shared;
        QVERIFY(f.init(note));
        QVERIFY(f.focusEditor());
        // Selects everything with a real key press, which the page handles in its own time.
        QTest::keyClick(f.inputWidget(), Qt::Key_A, Qt::ControlModifier);
        // The editor fills the data while the event is being dispatched, so it can be read in the
        // same script. The answer holds the plain text first and the HTML second.
        const QString copy = QStringLiteral(
            "(function () { var dt = new DataTransfer();"
            "document.querySelector('.ProseMirror').dispatchEvent(new ClipboardEvent('copy', {clipboardData: dt, "
            "bubbles: true, cancelable: true})); return [dt.getData('text/plain'), dt.getData('text/html')]; })()");
        QStringList copied;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         // The copy is repeated until it fits, as the first tries may come before
                         // the page has selected the text.
                         copied = f.eval(copy).toStringList();
                         return copied.size() == 2 && copied.at(0) == note;
                     },
                     webtest::kTimeout),
                 qPrintable(copied.join(QStringLiteral(" | "))));
        // The HTML form is there as well, for programs that take formatted text; its wording is
        // not compared.
        QVERIFY(!copied.at(1).isEmpty());
    }

    // Calls made before the page's channel is up wait for it and then
    // arrive in order, each once.
    void earlyMessagesAreQueued()
    {
        PageFixture f;
        QWebEngineScript early;
        // Drops the shared page, if one was made, once the last test has run.
        early.setInjectionPoint(QWebEngineScript::DocumentReady);
        // The marker script uses the page's own functions, which a script in a separate world
        // could not see.
        early.setWorldId(QWebEngineScript::MainWorld);
        // Two markers in one script, so that their order can be checked and not just their
        // arrival.
        early.setSourceCode(PageFixture::markerScript(QStringLiteral("early:1"))
                            + PageFixture::markerScript(QStringLiteral("early:2")));
        // Has to be added before the load, as it runs while the document is being loaded.
        f.page->view()->page()->scripts().insert(early);
        QVERIFY(f.load());
        QTRY_COMPARE_WITH_TIMEOUT(f.markers(), (QStringList{QStringLiteral("early:1"), QStringLiteral("early:2")}),
                                  webtest::kTimeout);
    }

    // Our settings go in unless the user made their own choice.
    void engineSettingsLetTheUserWin_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("userValue");
        QTest::addColumn<QByteArray>("expected");
        // Asked from the class itself, so a change to the default flags needs no change here.
        const QByteArray flags = WebEngineEditorPage::defaultChromiumFlags().toUtf8();
        QTest::newRow("flags unset") << QByteArray("QTWEBENGINE_CHROMIUM_FLAGS") << QByteArray() << flags;
        QTest::newRow("user flags") << QByteArray("QTWEBENGINE_CHROMIUM_FLAGS") << QByteArray("--single-process")
                                    << QByteArray("--single-process");
        // An empty text is a choice too and has to be respected; only a variable that is not set
        // gets our value.
        QTest::newRow("user asks for no flags")
            << QByteArray("QTWEBENGINE_CHROMIUM_FLAGS") << QByteArray("") << QByteArray("");
        QTest::newRow("quick backend unset")
            << QByteArray("QT_QUICK_BACKEND") << QByteArray() << QByteArray("software");
        QTest::newRow("user quick backend") << QByteArray("QT_QUICK_BACKEND") << QByteArray("rhi") << QByteArray("rhi");
    }
    void engineSettingsLetTheUserWin()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, userValue);
        QFETCH(QByteArray, expected);
        const char *name = variable.constData();
        // Stands in for the user's environment. It is undone at the end of the row, so the
        // settings made in initTestCase() hold again for the tests that follow.
        const ScopedEnv user(name, userValue);
        WebEngineEditorPage::prepareEngine();
        // qgetenv() gives an empty text for an unset variable as well, so only this check proves
        // that the user's empty choice was kept.
        QVERIFY(qEnvironmentVariableIsSet(name));
        QCOMPARE(qgetenv(name), expected);
    }

    // The GL driver stays out of the app only when nothing would draw with it.
    void glIntegrationFollowsTheQuickBackend_data()
    {
        QTest::addColumn<QByteArray>("quickBackend"); // null: the user chose none
        QTest::addColumn<QByteArray>("userGl");       // null: the user chose none
        QTest::addColumn<QByteArray>("expectedGl");   // null: left unset
        // With no backend chosen, prepareEngine() picks the software one itself, so this row ends
        // as the next one does.
        QTest::newRow("our software renderer") << QByteArray() << QByteArray() << QByteArray("none");
        QTest::newRow("user's software renderer") << QByteArray("software") << QByteArray() << QByteArray("none");
        // A renderer other than software may need the GL driver, so the variable is left unset for
        // Qt to decide.
        QTest::newRow("user's GPU renderer") << QByteArray("rhi") << QByteArray() << QByteArray();
        // The user's own choice stands, even though our software renderer would have led to
        // "none".
        QTest::newRow("user's GL integration") << QByteArray() << QByteArray("xcb_glx") << QByteArray("xcb_glx");
    }
    void glIntegrationFollowsTheQuickBackend()
    {
        QFETCH(QByteArray, quickBackend);
        QFETCH(QByteArray, userGl);
        QFETCH(QByteArray, expectedGl);
        // Both variables are fixed before the call, since the choice of the second depends on the
        // first and neither may come from the environment of the test run.
        const ScopedEnv backend("QT_QUICK_BACKEND", quickBackend);
        const ScopedEnv gl("QT_XCB_GL_INTEGRATION", userGl);
        WebEngineEditorPage::prepareEngine();
        // Null in the expected column means unset, which the value alone could not tell from
        // empty.
        QCOMPARE(qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"), !expectedGl.isNull());
        QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), expectedGl.isNull() ? QByteArray() : expectedGl);
    }

    void pagesShareOneOffTheRecordProfile()
    {
        WebEngineEditorPage a;
        WebEngineEditorPage b;
        // Compares the pointers: it has to be the very same profile, not one set up alike.
        QVERIFY(a.view()->page()->profile() == b.view()->page()->profile());
        QVERIFY(a.view()->page()->profile() == WebEngineEditorPage::sharedProfile());
        QVERIFY(a.view()->page()->profile()->isOffTheRecord());
        // The page paints no background of its own, so whatever lies behind the view shows
        // through.
        QCOMPARE(a.view()->page()->backgroundColor(), QColor(Qt::transparent));
    }

    // At exit the views go before the profile; the pages outlive both safely.
    void releasingTheEngineDeletesViewsThenProfile()
    {
        auto page = std::make_unique<WebEngineEditorPage>();
        // Guarded pointers turn null when their object is deleted, so they can be asked
        // afterwards, when a plain pointer would dangle.
        QPointer<QWebEngineView> view = page->view();
        QPointer<QWebEngineProfile> profile = WebEngineEditorPage::sharedProfile();
        QSignalSpy viewGone(view.data(), &QObject::destroyed);
        QSignalSpy profileGone(profile.data(), &QObject::destroyed);
        // the view must already be gone when the profile goes
        bool viewGoneFirst = false;
        // Runs while the profile is being destroyed. If the view is null at that moment, it was
        // deleted earlier.
        connect(profile.data(), &QObject::destroyed, this, [&] { viewGoneFirst = view.isNull(); });
        // Takes away the profile that the shared page uses too. Test slots run in the order they
        // are declared, so tests that call sharedPage() have to stay above this one.
        WebEngineEditorPage::releaseEngine();
        QCOMPARE(viewGone.size(), 1);
        QCOMPARE(profileGone.size(), 1);
        QVERIFY(viewGoneFirst);
        // The page object is still alive and has to know that its view is gone.
        QCOMPARE(page->widget(), nullptr);
        page->runJavaScript(QStringLiteral("1")); // nothing to run it in: no effect
        // Destroying the page now has to work although both its view and the profile no longer
        // exist.
        page.reset();
        // a later page gets a fresh profile
        WebEngineEditorPage again;
        // After a release the shared profile is made anew on demand, and a new page uses that one.
        QVERIFY(again.view()->page()->profile() == WebEngineEditorPage::sharedProfile());
    }

    // Whatever value the page hands the host object arrives decoded from
    // JSON, for the host to check.
    void argumentsArriveDecoded_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("object") << "{content: 'a\"b', height: 12.5, nested: {ok: true}}"
                                << QVariant(QVariantMap{
                                       {"content", "a\"b"}, {"height", 12.5}, {"nested", QVariantMap{{"ok", true}}}});
        QTest::newRow("string") << "'just text'" << QVariant(QStringLiteral("just text"));
        // JavaScript has one kind of number for this, so whole numbers are expected as doubles
        // too.
        QTest::newRow("number") << "42" << QVariant(42.0);
        QTest::newRow("array") << "[1, 'two']" << QVariant(QVariantList{1.0, QStringLiteral("two")});
        // A variant that is valid but holds a null pointer; its type is what selects the first
        // comparison below.
        QTest::newRow("null") << "null" << QVariant::fromValue(nullptr);
    }
    void argumentsArriveDecoded()
    {
        QFETCH(QString, argument);
        QFETCH(QVariant, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The page makes its call as soon as the channel is open, so no text has to be sent to it
        // first.
        QVERIFY(writeStandInPage(dir, "new QWebChannel(qt.webChannelTransport, function (channel) {"
                                      "  channel.objects.veltropHost.reportFormat("
                                          + argument.toUtf8() + "); });"));
        const ScopedEnv resources("VELTROP_RESOURCE_DIR", dir.path().toLocal8Bit());
        WebEngineEditorPage page;
        // Connected before load(), so the one report cannot be missed.
        QSignalSpy formats(&page, &EditorPage::formatReported);
        page.load();
        QTRY_COMPARE_WITH_TIMEOUT(formats.size(), 1, webtest::kTimeout);
        const QVariant got = formats.at(0).at(0);
        // Null can arrive as different types, so only its being null is checked. Strings are
        // compared directly. Numbers, lists and maps go through QJsonValue, where an integer 42
        // equals 42.0 and the exact container type does not matter.
        if (expected.typeId() == QMetaType::Nullptr)
            QVERIFY(got.isNull());
        else if (expected.typeId() == QMetaType::QString)
            QCOMPARE(got, expected);
        else
            QCOMPARE(QJsonValue::fromVariant(got), QJsonValue::fromVariant(expected));
    }
};

// Makes the application object that widgets need and runs the private slots in the order they are
// declared.
QTEST_MAIN(WebEngineEditorPageTest)
#include "tst_WebEngineEditorPage.moc"
