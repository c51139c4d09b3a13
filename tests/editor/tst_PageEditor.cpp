// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorBridge.h"
#include "editor/PageEditor.h"
#include "editor/PageScripts.h"
#include "support/FakeEditorPage.h"

#include "EditorTestUtil.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace editortest;

using EditorCommand = std::function<void(PageEditor &)>;
// Lets the std::function alias travel in a QVariant, which is how addColumn and QFETCH carry the
// lambdas of commands_data(). The macro specialises a Qt template, so it has to stand at global
// scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(EditorCommand)

namespace {

// One host with its bridge and a fake page, as a note view builds them.
struct Host
{
    // The order of these members matters. The initialiser of editor uses both page and bridge, so
    // they have to come first, and since members are destroyed in reverse order the editor goes
    // while the bridge still exists.
    EditorBridge bridge;
    // Not an owner: the editor deletes the page, as hostDeletedByListener() checks. The QPointer
    // turns null then, and also when a test deletes the page itself, so a test can ask whether the
    // page is still there.
    QPointer<FakeEditorPage> page = new FakeEditorPage;
    std::unique_ptr<PageEditor> editor = std::make_unique<PageEditor>(page.data(), &bridge);

    // Opens the note: the native side sets the text, then the page loads.
    explicit Host(const QString &text = {}, bool load = true)
    {
        // Setting the text before the load makes the load itself carry it. With load false the
        // host stops here, and the test plays the page's start step by step.
        editor->setText(text);
        if (load)
            page->finishLoad(true);
    }
    QStringList pushes() const { return page->loads(); }
};

// A widget that writes down the keys it gets, as the web view's key-taking
// widget would take them: "a" for a press, "-a" for its release (modifier
// keys on their own are left out).
class KeyRecorder : public QWidget
{
public:
    using QWidget::QWidget;
    QStringList keys;

protected:
    // Overrides event() and not keyPressEvent(), because QWidget::event() uses Tab to move the
    // focus. Caught here, Tab is written down like the other keys.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // QTest sends separate events for the modifier of a click such as Ctrl+N. They go to
            // the base class, so the list holds only the keys a test names.
            if (key->key() == Qt::Key_Control || key->key() == Qt::Key_Shift)
                return QWidget::event(event);
            const QString text = key->text();
            // A printable text is its own name, so "a" stays "a". Return or Backspace have no
            // printable text and get the name QKeySequence gives them, "Return" or "Backspace"; a
            // modifier becomes part of that name.
            const QString name =
                !text.isEmpty() && text.at(0).isPrint() ? text : QKeySequence(key->key() | key->modifiers()).toString();
            keys << (event->type() == QEvent::KeyRelease ? QLatin1Char('-') + name : name);
            // Both the accept and the true are needed: QApplication passes a key event that is not
            // accepted on to the parent widget, which here is the host's view, and the key would
            // turn up a second time there.
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
};

// Takes Ctrl+N for the application, as its shortcut filter does.
class CtrlNFilter : public QObject
{
public:
    // Counts KeyPress only. One click of Ctrl+N also brings a ShortcutOverride and a release,
    // which the filter takes as well, and it still counts as 1.
    int presses = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // Accepting a ShortcutOverride tells Qt to deliver the key as an ordinary press instead of
        // matching it against shortcuts. That press then comes through this filter too and is the
        // one counted.
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // The modifiers have to be exactly Ctrl: Ctrl+Shift+N or a plain N falls through to
            // the base class and goes on to its widget.
            if (key->key() == Qt::Key_N && key->modifiers() == Qt::ControlModifier) {
                if (type == QEvent::KeyPress)
                    ++presses;
                event->accept();
                // Returning true ends the delivery, so the widget the key was sent to does not see
                // it. That is why Ctrl+N must be missing from the KeyRecorder's list.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// A host whose page has a widget to type into, as the real web view has.
struct TypingHost
{
    EditorBridge bridge;
    QWidget view;
    QPointer<FakeEditorPage> page = new FakeEditorPage;
    std::unique_ptr<PageEditor> editor;

    // Leaves the page unloaded, so keys can be typed at each stage of its start. The page gets its
    // view before the PageEditor is built, so the widget is there from the editor's constructor
    // on. The connection has the editor as its context and ends with it, which matters because the
    // lambda uses this host.
    explicit TypingHost(const QString &text)
    {
        page->view = &view;
        editor = std::make_unique<PageEditor>(page.data(), &bridge);
        editor->setText(text);
        // The note window places the caret once the page shows the text.
        QObject::connect(editor.get(), &PageEditor::textShown, editor.get(),
                         [this] { page->runJavaScript(QStringLiteral("caret()")); });
    }
    // Takes the editor down explicitly while the view, its key widget and the bridge are all still
    // alive.
    ~TypingHost() { editor.reset(); }

    // The web view makes the widget that takes its keys once its page starts.
    KeyRecorder *startPage()
    {
        // The view owns the recorder as its child, so the pointer handed back stays valid as long
        // as the host does.
        auto *proxy = new KeyRecorder(&view);
        // Before this call the view has no focus proxy, and a test types into the view itself.
        // Keys held from that time are expected in this recorder too, although it did not exist
        // when they were typed.
        view.setFocusProxy(proxy);
        return proxy;
    }
};

} // namespace

// Drives a PageEditor from both ends. The native end is setText() and the commands; the page end
// is the fake's finishLoad() and report functions. The tests then compare what arrived at the
// other end: calls on the page, signals of the editor, or state in the bridge. Many tests clear
// page->calls after the load, so that the comparison covers only what came later. Content reports
// take effect at once, while format and scroll reports are queued and need the event loop to run
// before they can be checked.
class PageEditorTest : public QObject
{
    Q_OBJECT

private slots:
    // The constructor alone starts the load and links the bridge, but sends nothing: the calls
    // stay empty until the page has loaded.
    void constructionLoadsPageAndLinksBridge()
    {
        Host host({}, false);
        QCOMPARE(host.page->loadCount, 1);
        QCOMPARE(host.bridge.editor(), static_cast<QObject *>(host.editor.get()));
        QCOMPARE(host.editor->page(), host.page.data());
        QVERIFY(host.page->calls.isEmpty());
        QVERIFY(!host.editor->isLoaded());
        // The height before any report equals the minimum that heightReports() finds for small
        // reports.
        QCOMPARE(host.editor->editorHeight(), 56.0);
    }

    void loadPushesTextThenAccent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expectingEcho");
        QTest::newRow("empty note") << QString() << false;
        QTest::newRow("text") << QStringLiteral("# Title\n\nbody") << true;
    }

    // Fixes the order of the two calls after a load, text first. Other tests rely on it when they
    // read the text's script from calls.at(0). CanvasText is what goes out when no accent was set
    // on the bridge.
    void loadPushesTextThenAccent()
    {
        QFETCH(QString, text);
        QFETCH(bool, expectingEcho);
        Host host(text);
        QVERIFY(host.editor->isLoaded());
        QCOMPARE(host.page->calls, (QList<pagescripts::Call>{pagescripts::LoadMarkdown{text},
                                                             pagescripts::SetAccent{QStringLiteral("CanvasText")}}));
        // The editor waits for an echo only after sending a text that is not empty. For an empty
        // note an empty report is plain content, and dropping it would be wrong.
        QCOMPARE(host.editor->expectingInitEcho(), expectingEcho);
        QCOMPARE(host.editor->lastSyncedText(), text);
    }

    // What the page posts right after a load, and what the note ends up with.
    void initEcho_data()
    {
        // A row gives the note's text at load, the reports in order, the text afterwards and the
        // arguments textChanged carried. An empty list in the last column means the signal was not
        // sent at all.
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QStringList>("posted");
        QTest::addColumn<QString>("finalText");
        QTest::addColumn<QStringList>("announced");
        // No echo is expected for an empty note, so the empty report is accepted and announced
        // even though the text stays the same.
        QTest::newRow("empty note accepts empty content")
            << QString() << QStringList{QString()} << QString() << QStringList{QString()};
        QTest::newRow("empty echo dropped once")
            << QStringLiteral("abc") << QStringList{QString()} << QStringLiteral("abc") << QStringList{};
        // The guard is used up by one report: with "abc" loaded, the first empty report is dropped
        // and the second really empties the note.
        QTest::newRow("second empty content empties")
            << QStringLiteral("abc") << QStringList{QString(), QString()} << QString() << QStringList{QString()};
        // A report equal to the note's text is still announced; the editor does not compare the
        // two to suppress the signal.
        QTest::newRow("identical content written again") << QStringLiteral("abc") << QStringList{QStringLiteral("abc")}
                                                         << QStringLiteral("abc") << QStringList{QStringLiteral("abc")};
        // Content that is not empty ends the wait for an echo as well. After "abcd" the very next
        // empty report counts, so both are announced and the note ends up empty.
        QTest::newRow("real content clears the echo, then empty is accepted")
            << QStringLiteral("abc") << QStringList{QStringLiteral("abcd"), QString()} << QString()
            << QStringList{QStringLiteral("abcd"), QString()};
    }

    void initEcho()
    {
        QFETCH(QString, initial);
        QFETCH(QStringList, posted);
        QFETCH(QString, finalText);
        QFETCH(QStringList, announced);
        Host host(initial);
        // Kept to compare with at the end: the load's own two calls are in it, so equality means
        // the reports added none.
        const QList<pagescripts::Call> callsAfterLoad = host.page->calls;
        QSignalSpy spy(host.editor.get(), &PageEditor::textChanged);
        for (const QString &text : posted)
            host.page->reportContent(text);
        QCOMPARE(host.editor->text(), finalText);
        QStringList heard;
        for (const QList<QVariant> &args : std::as_const(spy))
            heard << args.at(0).toString();
        QCOMPARE(heard, announced);
        // The flag is down after each row, whether an empty report used it up, real content
        // cleared it or it was never set.
        QVERIFY(!host.editor->expectingInitEcho());
        QVERIFY(!host.editor->isUpdatingFromJS());
        // Nothing the page sent comes back to it.
        QCOMPARE(host.page->calls, callsAfterLoad);
    }

    // The note view writes the page's text to the store, which hands it back
    // through setText; that must not be pushed again, nor a canonically equal form.
    void nativeChangeAfterPageUpdate_data()
    {
        QTest::addColumn<QString>("fromPage");
        QTest::addColumn<QString>("native");
        QTest::addColumn<bool>("pushed");
        QTest::newRow("same text") << QStringLiteral("abc") << QStringLiteral("abc") << false;
        // The two strings look the same but differ in code units: U+00E9 is one, while e followed
        // by U+0301 is two. A plain comparison would push the text back to the page on such a
        // difference.
        QTest::newRow("decomposed form of composed text")
            << QStringLiteral("caf\u00e9") << QStringLiteral("cafe\u0301") << false;
        QTest::newRow("composed form of decomposed text")
            << QStringLiteral("cafe\u0301") << QStringLiteral("caf\u00e9") << false;
        QTest::newRow("different text") << QStringLiteral("abc") << QStringLiteral("abd") << true;
        // An empty text is a change like another and has to be sent; otherwise the page would go
        // on showing "abc".
        QTest::newRow("emptied natively") << QStringLiteral("abc") << QString() << true;
    }

    void nativeChangeAfterPageUpdate()
    {
        QFETCH(QString, fromPage);
        QFETCH(QString, native);
        QFETCH(bool, pushed);
        Host host(QStringLiteral("start"));
        host.page->reportContent(fromPage);
        // Drops the calls of the load, so that what is left below can only come from setText().
        host.page->calls.clear();
        host.editor->setText(native);
        // The editor takes the native form even when it does not push it. In the decomposed row
        // text() returns the six-unit string that was set, not the five-unit one the page
        // reported.
        QCOMPARE(host.editor->text(), native);
        if (pushed) {
            QCOMPARE(host.page->calls, QList<pagescripts::Call>{pagescripts::LoadMarkdown{native}});
            QCOMPARE(host.editor->lastSyncedText(), native);
            // A push to a loaded page follows the same echo rule as the load: "abd" makes the
            // editor wait for an echo, an empty text does not.
            QCOMPARE(host.editor->expectingInitEcho(), !native.isEmpty());
        } else {
            QVERIFY(host.page->calls.isEmpty());
        }
    }

    // A native write made while the page's update is being applied is the
    // page's own text coming back; it is not pushed.
    void noPushWhileApplyingPageUpdate()
    {
        Host host(QStringLiteral("start"));
        host.page->calls.clear();
        bool updatingSeen = false;
        // Sender and receiver live in one thread, so the connection is direct and the lambda runs
        // inside reportContent(). This makes setText() re-enter the editor in the middle of an
        // update, and updatingSeen is already set when reportContent() returns.
        connect(host.editor.get(), &PageEditor::textChanged, host.editor.get(), [&](const QString &) {
            updatingSeen = host.editor->isUpdatingFromJS();
            host.editor->setText(QStringLiteral("rewritten by a listener"));
        });
        host.page->reportContent(QStringLiteral("typed"));
        QVERIFY(updatingSeen);
        QVERIFY(!host.editor->isUpdatingFromJS());
        QVERIFY(host.page->calls.isEmpty());
        // What counts as synced stays the page's own "typed", not the listener's text, since that
        // text was never sent.
        QCOMPARE(host.editor->lastSyncedText(), QStringLiteral("typed"));
    }

    // Texts set before the load are not lined up: a later one replaces the earlier, and the load
    // sends a single push with "latest".
    void textBeforeLoadIsSentByLoad()
    {
        Host host(QStringLiteral("first"), false);
        host.editor->setText(QStringLiteral("second"));
        host.editor->setText(QStringLiteral("latest"));
        QVERIFY(host.page->calls.isEmpty());
        host.page->finishLoad(true);
        QCOMPARE(host.pushes().size(), 1);
        QCOMPARE(host.pushes().at(0), QStringLiteral("latest"));
    }

    // A loaded page gets its text only once it says it is ready: before that
    // nothing it would need to show the text may exist yet.
    void textWaitsForThePagesReady()
    {
        Host host(QStringLiteral("wait for me"), false);
        // Splits what finishLoad(true) does in one go elsewhere: the load has ended, but the page
        // has not yet said it is ready, so isLoaded() stays false and a setText() in between is
        // only remembered.
        host.page->finishLoadWithoutReady();
        host.editor->setText(QStringLiteral("wait for me too"));
        QVERIFY(!host.editor->isLoaded());
        QVERIFY(host.page->calls.isEmpty());
        host.page->sayReady();
        QVERIFY(host.editor->isLoaded());
        QCOMPARE(host.pushes().size(), 1);
        QCOMPARE(host.pushes().at(0), QStringLiteral("wait for me too"));
    }

    void failedLoadSendsNothing()
    {
        Host host(QStringLiteral("text"), false);
        host.page->finishLoad(false);
        // A later native change must not slip through either: after a failed load the page still
        // counts as not loaded.
        host.editor->setText(QStringLiteral("more"));
        QVERIFY(!host.editor->isLoaded());
        QVERIFY(host.page->calls.isEmpty());
    }

    // A second load sends the current state and not that of the first one: the text last reported
    // by the page instead of "one", and the accent the bridge holds by then.
    void reloadResendsTextAndAccent()
    {
        Host host(QStringLiteral("one"));
        host.page->reportContent(QStringLiteral("edited in page"));
        host.bridge.setPendingAccent(QStringLiteral("rgb(20,122,255)"));
        // The load below has to bring both calls by itself, so whatever was sent up to here is
        // removed.
        host.page->calls.clear();
        host.page->finishLoad(true);
        QCOMPARE(host.page->calls,
                 (QList<pagescripts::Call>{pagescripts::LoadMarkdown{QStringLiteral("edited in page")},
                                           pagescripts::SetAccent{QStringLiteral("rgb(20,122,255)")}}));
        QVERIFY(host.editor->isLoaded());
    }

    // The first content report after each load means the page shows the text;
    // later reports are ordinary edits.
    void textShownOncePerLoad()
    {
        Host host(QStringLiteral("note"), false);
        QSignalSpy shown(host.editor.get(), &PageEditor::textShown);
        // A report before the load neither sends textShown nor uses up the one signal the coming
        // load is due.
        host.page->reportContent(QStringLiteral("early"));
        QCOMPARE(shown.count(), 0);
        host.page->finishLoad(true);
        // This is the empty echo that initEcho() sees dropped. It leaves the text alone but still
        // counts as the first report after the load, so textShown is sent.
        host.page->reportContent(QString());
        QCOMPARE(shown.count(), 1);
        host.page->reportContent(QStringLiteral("note!"));
        QCOMPARE(shown.count(), 1);
        // A new load arms the signal again, so the same "note!" that was an ordinary edit before
        // now brings the count to 2.
        host.page->finishLoad(true);
        host.page->reportContent(QStringLiteral("note!"));
        QCOMPARE(shown.count(), 2);
    }

    void accentSetWhileLoadingLandsAfterLoad_data()
    {
        QTest::addColumn<QString>("accent");
        QTest::addColumn<bool>("sent");
        QTest::newRow("rgb") << QStringLiteral("rgb(255,209,0)") << true;
        QTest::newRow("keyword") << QStringLiteral("CanvasText") << true;
        // The value would end a quoted argument and go on with script of its own. It is refused as
        // a whole: no accent is sent, not even a default one.
        QTest::newRow("script injection refused") << QStringLiteral("red');fetch('x');('") << false;
    }

    void accentSetWhileLoadingLandsAfterLoad()
    {
        QFETCH(QString, accent);
        QFETCH(bool, sent);
        Host host(QStringLiteral("note"), false);
        // The note view sets the accent and tries to send it before the page is ready.
        host.bridge.setPendingAccent(accent);
        host.editor->setAccent(accent);
        // Whatever setAccent() did while the page was loading does not count; the accent has to
        // come from the load.
        host.page->calls.clear();
        host.page->finishLoad(true);
        const QStringList accents = host.page->accents();
        if (sent) {
            QCOMPARE(accents, QStringList{accent});
            // The accent is still the last call, after the text, also when it was set early.
            QCOMPARE(host.page->calls.last(), pagescripts::Call(pagescripts::SetAccent{accent}));
        } else {
            QVERIFY(accents.isEmpty());
            for (const pagescripts::Call &call : std::as_const(host.page->calls))
                QVERIFY(!pagescripts::script(call).contains(QStringLiteral("fetch")));
        }
        QCOMPARE(host.pushes().size(), 1); // the text still goes out
    }

    void textReachesPageIntact_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << QStringLiteral("say \"hi\" and 'bye'");
        // The doubled backslashes of the C++ source leave a backslash followed by the letters
        // u2028 in the text. It must arrive as those six characters and not turn into a line
        // separator, so backslashes need escaping of their own.
        QTest::newRow("backslashes") << QStringLiteral("C:\\path\\n \\\" \\u2028");
        // Holds three kinds of line end, LF, CR LF and a lone CR, and none may be turned into
        // another.
        QTest::newRow("line breaks") << QStringLiteral("a\nb\r\nc\rd\te");
        QTest::newRow("non-ASCII") << QStringLiteral("Gr\u00fc\u00dfe \u65e5\u672c \U0001F600 \u00e9");
        // Before ES2019 these two characters ended a line inside a JavaScript string literal,
        // which made the script a syntax error unless they were escaped.
        QTest::newRow("line separators") << QStringLiteral("a\u2028b\u2029c");
        // The \x escape takes in every hex digit that follows, so \x01b is the single character
        // U+001B. The zero character is added as a QChar, and the "z" after it shows that the text
        // is not cut there.
        QTest::newRow("control characters") << QStringLiteral("a\x01b\x1f\x7f\b\f") + QChar(0) + QStringLiteral("z");
        QTest::newRow("script closers") << QStringLiteral("</script><!-- ')\"); alert(1); //");
        // A byte order mark at the start is easily stripped as an encoding sign, and U+FFFE and
        // U+FFFF are not assigned to characters; as text of the note they all have to survive.
        QTest::newRow("BOM and noncharacters") << QStringLiteral("\ufeffx\ufffe\uffff");
    }

    // Sends the text by both routes, with the load and with a later setText(). For each it checks
    // the value in the call and also the string read back out of the finished script, since the
    // escaping happens only there.
    void textReachesPageIntact()
    {
        QFETCH(QString, text);
        Host host(text);
        QCOMPARE(host.page->loads(), QStringList{text});
        QCOMPARE(pushedText(pagescripts::script(host.page->calls.at(0))), std::optional<QString>(text));
        // Makes the page's text differ from the row's. Without it setText() would see the text the
        // page already has and push nothing.
        host.page->reportContent(QStringLiteral("other"));
        host.page->calls.clear();
        host.editor->setText(text);
        QCOMPARE(host.page->calls, QList<pagescripts::Call>{pagescripts::LoadMarkdown{text}});
        QCOMPARE(pushedText(pagescripts::script(host.page->calls.at(0))), std::optional<QString>(text));
    }

    // Lone surrogates have no UTF-8 form, so they travel escaped in the
    // literal; the note still opens with its text.
    void loneSurrogatesTravelEscaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escape");
        QTest::newRow("lone high") << QStringLiteral("ab") + QChar(0xd83d) + QStringLiteral("c")
                                   << QStringLiteral("\\ud83d");
        QTest::newRow("lone low") << QChar(0xde00) + QStringLiteral("x") << QStringLiteral("\\ude00");
        QTest::newRow("high at end") << QStringLiteral("x") + QChar(0xd800) << QStringLiteral("\\ud800");
        // The order decides: D83D followed by DE00 is one character, U+1F600, but the other way
        // round the two halves do not pair up, and both must be escaped.
        QTest::newRow("swapped pair") << QString(QChar(0xde00)) + QChar(0xd83d) << QStringLiteral("\\ude00\\ud83d");
    }

    void loneSurrogatesTravelEscaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, escape);
        Host host(QStringLiteral("good"));
        host.page->calls.clear();
        host.editor->setText(text);
        QCOMPARE(host.page->calls.size(), 1);
        const QString script = pagescripts::script(host.page->calls.at(0));
        QVERIFY2(script.contains(escape), qPrintable(script));
        // With no surrogate left in it the whole script has a UTF-8 form. The check can be this
        // strict because no row contains a proper pair.
        for (QChar ch : script)
            QVERIFY(!ch.isSurrogate());
        // The escape exists only in the script; the editor remembers the text as it was set, with
        // the lone halves.
        QCOMPARE(host.editor->lastSyncedText(), text);

        // A second host covers the other route, where the text goes out with the load.
        Host loading(text);
        QCOMPARE(loading.pushes().size(), 1);
        QVERIFY(pagescripts::script(loading.page->calls.at(0)).contains(escape));
    }

    void heightReports_data()
    {
        QTest::addColumn<QVariant>("report");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("announced");
        // The rows start from a height of 100. A report below 56 is raised to 56, and that result
        // is what gets stored and announced.
        QTest::newRow("20 counts as 56") << QVariant(20) << 56.0 << true;
        QTest::newRow("100.5 is within a point") << QVariant(100.5) << 100.0 << false;
        // A difference of exactly 1 is still ignored, while the 1.5 of the next row passes and is
        // stored without rounding.
        QTest::newRow("99 is within a point") << QVariant(99.0) << 100.0 << false;
        QTest::newRow("101.5 passes") << QVariant(101.5) << 101.5 << true;
        QTest::newRow("integer 300") << QVariant(qlonglong(300)) << 300.0 << true;
        QTest::newRow("string") << QVariant(QStringLiteral("300")) << 100.0 << false;
        // QVariant would willingly convert true to 1, and the text "300" above to 300, so the
        // value's type has to be checked before it is converted.
        QTest::newRow("bool") << QVariant(true) << 100.0 << false;
        QTest::newRow("NaN") << QVariant(qQNaN()) << 100.0 << false;
        QTest::newRow("infinity") << QVariant(qInf()) << 100.0 << false;
        // A negative number is finite and therefore a valid report. It is raised to 56, unlike NaN
        // and infinity, which leave the 100 in place.
        QTest::newRow("negative") << QVariant(-500) << 56.0 << true;
    }

    void heightReports()
    {
        QFETCH(QVariant, report);
        QFETCH(double, expected);
        QFETCH(bool, announced);
        Host host(QStringLiteral("text"));
        // A null content means the report carries no text, so the height is set without touching
        // the note; the last line of the test checks that.
        host.page->reportContent(FakeEditorPage::null(), 100);
        QCOMPARE(host.editor->editorHeight(), 100.0);
        QSignalSpy spy(host.editor.get(), &PageEditor::editorHeightChanged);
        host.page->reportContent(FakeEditorPage::null(), report);
        QCOMPARE(host.editor->editorHeight(), expected);
        QCOMPARE(spy.count(), announced ? 1 : 0);
        if (announced)
            QCOMPARE(spy.at(0).at(0).toDouble(), expected);
        QCOMPARE(host.editor->text(), QStringLiteral("text"));
    }

    void textLengthReports_data()
    {
        QTest::addColumn<QVariant>("report");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("announced");
        QTest::newRow("int") << QVariant(42) << 42 << true;
        QTest::newRow("integral double") << QVariant(2.0) << 2 << true;
        QTest::newRow("long long") << QVariant(qlonglong(7)) << 7 << true;
        // Zero is a real count and must not be taken for a missing one.
        QTest::newRow("zero") << QVariant(0) << 0 << true;
        // A fraction is refused and not rounded: 2.5 leaves the 5 reported before, while 2.0
        // counts as 2.
        QTest::newRow("fraction") << QVariant(2.5) << 5 << false;
        QTest::newRow("string") << QVariant(QStringLiteral("9")) << 5 << false;
        QTest::newRow("bool") << QVariant(true) << 5 << false;
        // 1e20 is a whole number but does not fit an int, and converting it would be undefined, so
        // the range has to be checked first.
        QTest::newRow("beyond int") << QVariant(1e20) << 5 << false;
        QTest::newRow("NaN") << QVariant(qQNaN()) << 5 << false;
    }

    void textLengthReports()
    {
        QFETCH(QVariant, report);
        QFETCH(int, expected);
        QFETCH(bool, announced);
        Host host(QStringLiteral("text"));
        // Sets the count to 5 before the spy exists. The height is the same 100 in both reports,
        // so only the count can change.
        host.page->reportContent(FakeEditorPage::null(), 100, 5);
        QSignalSpy spy(&host.bridge, &EditorBridge::visibleCharCountChanged);
        host.page->reportContent(FakeEditorPage::null(), 100, report);
        QCOMPARE(host.bridge.visibleCharCount(), expected);
        QCOMPARE(spy.count(), announced ? 1 : 0);
    }

    // A report is read whole and announced once, and only when it differs
    // from the formatting the bridge holds.
    void formatReportIsOneAnnouncement_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("announcements"); // after both reports
        const QByteArray full = R"({"visible":true,"bold":true,"italic":true,"underline":true,
            "strike":true,"heading":3,"bulletList":true,"orderedList":true,"taskList":true,"code":true,
            "codeBlock":true,"blockquote":true,"rect":{"x":10,"y":20.5,"w":30,"h":14}})";
        // These bytes have to describe the same formatting as the first report in the test itself.
        // If one is changed alone, the second report differs and this row counts 2.
        QTest::newRow("the same again") << full << 1;
        // A null rect keeps the one already held, so the resulting state equals the old one and
        // nothing is announced.
        QTest::newRow("the same without a rect")
            << QByteArray(full).replace(R"("rect":{"x":10,"y":20.5,"w":30,"h":14})", R"("rect":null)") << 1;
        QTest::newRow("one mark off") << QByteArray(full).replace(R"("bold":true)", R"("bold":false)") << 2;
        QTest::newRow("the selection moved") << QByteArray(full).replace(R"("y":20.5)", R"("y":40)") << 2;
        QTest::newRow("another heading") << QByteArray(full).replace(R"("heading":3)", R"("heading":1)") << 2;
    }

    void formatReportIsOneAnnouncement()
    {
        QFETCH(QByteArray, second);
        QFETCH(int, announcements);
        Host host(QStringLiteral("text"));
        QSignalSpy spy(&host.bridge, &EditorBridge::formatChanged);
        host.page->reportFormat(FakeEditorPage::json(R"({"visible":true,"bold":true,"italic":true,"underline":true,
            "strike":true,"heading":3,"bulletList":true,"orderedList":true,"taskList":true,"code":true,
            "codeBlock":true,"blockquote":true,"rect":{"x":10,"y":20.5,"w":30,"h":14}})"));
        QCOMPARE(spy.count(), 0); // queued, not applied within the delivery
        QTRY_COMPARE(spy.count(), 1);
        // Sets the fields named in the report one by one and compares whole states, so a key that
        // was read into the wrong field or left out shows up.
        FormatState all;
        all.visible = all.bold = all.italic = all.underline = all.strike = true;
        all.heading = 3;
        all.bulletList = all.orderedList = all.taskList = all.code = all.codeBlock = all.blockquote = true;
        all.selectionRect = QRectF(10, 20.5, 30, 14);
        QCOMPARE(spy.at(0).at(0).value<FormatState>(), all);

        host.page->reportFormat(FakeEditorPage::json(second));
        // Runs the queue empty before counting. Waiting for the expected number would not do for
        // the rows that expect 1: it is reached already, and an extra announcement would go
        // unnoticed.
        QVERIFY(drainQueued(host.editor.get()));
        QCOMPARE(spy.count(), announcements);
        QCOMPARE(host.bridge.state(), spy.last().at(0).value<FormatState>());
    }

    void toolbarReadsLeniently_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("heading");
        QTest::addColumn<QRectF>("rect");
        const QRectF first(1, 2, 3, 4);
        // Flags and rect are treated differently when they are missing: visible becomes false and
        // the heading 0, but the rect stays as it was.
        QTest::newRow("no rect keeps rect, resets flags")
            << QByteArray(R"({"bold":true})") << false << true << 0 << first;
        // One bad member spoils the whole rect. The valid x of 5 is not taken over, and 1, 2, 3, 4
        // remains.
        QTest::newRow("malformed rect keeps rect")
            << QByteArray(R"({"visible":true,"rect":{"x":5,"y":"6"}})") << true << false << 0 << first;
        QTest::newRow("rect not an object keeps rect")
            << QByteArray(R"({"rect":[1,2,3,4]})") << false << false << 0 << first;
        // A member that is absent counts as 0, unlike one of the wrong type: x 5 and h 7 give the
        // rect 5, 0, 0, 7.
        QTest::newRow("partial rect fills zeros")
            << QByteArray(R"({"rect":{"x":5,"h":7}})") << false << false << 0 << QRectF(5, 0, 0, 7);
        QTest::newRow("integral double heading") << QByteArray(R"({"heading":2.0})") << false << false << 2 << first;
        // A heading that cannot be read falls back to 0, not to the 1 of the first report.
        QTest::newRow("fractional heading") << QByteArray(R"({"heading":2.5})") << false << false << 0 << first;
        QTest::newRow("string heading") << QByteArray(R"({"heading":"2"})") << false << false << 0 << first;
        QTest::newRow("numbers are not booleans")
            << QByteArray(R"({"visible":1,"bold":"true"})") << false << false << 0 << first;
    }

    void toolbarReadsLeniently()
    {
        QFETCH(QByteArray, second);
        QFETCH(bool, visible);
        QFETCH(bool, bold);
        QFETCH(int, heading);
        QFETCH(QRectF, rect);
        Host host(QStringLiteral("text"));
        // Sets bold, italic, the heading and the rect, so that it shows which of them the second
        // report resets. Its rect has to match first in the data function.
        host.page->reportFormat(FakeEditorPage::json(
            R"({"visible":true,"bold":true,"italic":true,"heading":1,"rect":{"x":1,"y":2,"w":3,"h":4}})"));
        host.page->reportFormat(FakeEditorPage::json(second));
        QVERIFY(drainQueued(host.editor.get()));
        const FormatState s = host.bridge.state();
        QCOMPARE(s.visible, visible);
        QCOMPARE(s.bold, bold);
        QCOMPARE(s.italic, false);
        QCOMPARE(s.heading, heading);
        QCOMPARE(s.selectionRect, rect);
        QCOMPARE(host.editor->text(), QStringLiteral("text"));
        QCOMPARE(host.editor->editorHeight(), 56.0);
    }

    void scrollReports_data()
    {
        QTest::addColumn<QVariant>("reportedTop");
        QTest::addColumn<QVariant>("reportedBottom");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        QTest::newRow("both") << QVariant(10) << QVariant(20.5) << 10.0 << 20.5;
        // The two values are taken together or not at all: the valid top of 10 is dropped with the
        // null bottom, and 1 and 2 from the first report remain.
        QTest::newRow("null bottom is no scroll report") << QVariant(10) << FakeEditorPage::null() << 1.0 << 2.0;
        QTest::newRow("non-numeric top is no scroll report")
            << QVariant(QStringLiteral("x")) << QVariant(5) << 1.0 << 2.0;
        QTest::newRow("infinite bottom is no scroll report") << QVariant(3) << QVariant(qInf()) << 1.0 << 2.0;
        QTest::newRow("an object is no scroll report")
            << FakeEditorPage::json(R"({"top":7})") << QVariant(7) << 1.0 << 2.0;
    }

    void scrollReports()
    {
        QFETCH(QVariant, reportedTop);
        QFETCH(QVariant, reportedBottom);
        QFETCH(double, top);
        QFETCH(double, bottom);
        Host host(QStringLiteral("text"));
        // Gives the bridge values other than 0, so that an ignored report can be told from one
        // read as zero.
        host.page->reportScroll(1, 2);
        QVERIFY(drainQueued(host.editor.get()));
        QCOMPARE(host.bridge.scrollTop(), 1.0);
        QSignalSpy textSpy(host.editor.get(), &PageEditor::textChanged);
        host.page->reportScroll(reportedTop, reportedBottom);
        QVERIFY(drainQueued(host.editor.get()));
        QCOMPARE(host.bridge.scrollTop(), top);
        QCOMPARE(host.bridge.scrollBottom(), bottom);
        QCOMPARE(textSpy.count(), 0);
        QCOMPARE(host.editor->text(), QStringLiteral("text"));
        QCOMPARE(host.editor->editorHeight(), 56.0);
    }

    // Content is applied within the delivery; toolbar and scroll reports after
    // it, in the order they arrived.
    void reportsKeepArrivalOrder()
    {
        Host host(QStringLiteral("text"));
        QList<QByteArray> seen;
        connect(&host.bridge, &EditorBridge::formatChanged, this, [&](const FormatState &s) {
            // Merges neighbouring format announcements into one entry, so the list shows the order
            // of the kinds and not how often a signal came.
            if (seen.isEmpty() || seen.last() != "state")
                seen << "state";
            Q_UNUSED(s);
        });
        connect(&host.bridge, &EditorBridge::scrollTopChanged, this, [&] { seen << "scroll"; });
        host.page->reportFormat(FakeEditorPage::json(R"({"visible":true})"));
        host.page->reportScroll(3, 4);
        // Has to differ from the first format report, since an unchanged state is not announced
        // and the last entry would be missing.
        host.page->reportFormat(FakeEditorPage::json(R"({"visible":false})"));
        host.page->reportContent(QStringLiteral("typed"), 200);
        QCOMPARE(host.editor->text(), QStringLiteral("typed"));
        QCOMPARE(host.editor->editorHeight(), 200.0);
        // The content sent last has already taken effect here, while the three reports sent before
        // it are still waiting in the queue.
        QVERIFY(seen.isEmpty());
        QTRY_COMPARE(seen, (QList<QByteArray>{"state", "scroll", "state"}));
        QCOMPARE(host.bridge.state().visible, false);
    }

    void links_data()
    {
        // A row with an empty second column expects no signal at all.
        QTest::addColumn<QVariant>("url");
        QTest::addColumn<QString>("emitted");
        QTest::newRow("https") << QVariant(QStringLiteral("https://example.com/a?b=c"))
                               << QStringLiteral("https://example.com/a?b=c");
        QTest::newRow("http") << QVariant(QStringLiteral("http://example.org")) << QStringLiteral("http://example.org");
        QTest::newRow("mailto") << QVariant(QStringLiteral("mailto:someone@example.com"))
                                << QStringLiteral("mailto:someone@example.com");
        // The address is sent on in its parsed form, in which QUrl writes the scheme in lower
        // case, so the signal does not carry the page's exact string.
        QTest::newRow("upper-case scheme")
            << QVariant(QStringLiteral("HTTPS://example.com")) << QStringLiteral("https://example.com");
        QTest::newRow("javascript") << QVariant(QStringLiteral("javascript:alert(1)")) << QString();
        QTest::newRow("file") << QVariant(QStringLiteral("file:///etc/passwd")) << QString();
        QTest::newRow("relative") << QVariant(QStringLiteral("/etc/passwd")) << QString();
        // This parses as a scheme with a path and no host, so a matching scheme alone is not
        // enough.
        QTest::newRow("http without host") << QVariant(QStringLiteral("http:foo")) << QString();
        QTest::newRow("empty mailto") << QVariant(QStringLiteral("mailto:")) << QString();
        QTest::newRow("empty") << QVariant(QString()) << QString();
        QTest::newRow("not a string") << QVariant(42) << QString();
    }

    void links()
    {
        QFETCH(QVariant, url);
        QFETCH(QString, emitted);
        Host host(QStringLiteral("text"));
        QSignalSpy linkSpy(host.editor.get(), &PageEditor::linkActivated);
        QSignalSpy textSpy(host.editor.get(), &PageEditor::textChanged);
        host.page->openLink(url);
        if (emitted.isEmpty()) {
            QCOMPARE(linkSpy.count(), 0);
        } else {
            QCOMPARE(linkSpy.count(), 1);
            QCOMPARE(linkSpy.at(0).at(0).toString(), emitted);
        }
        QCOMPARE(textSpy.count(), 0);
        QCOMPARE(host.editor->text(), QStringLiteral("text"));
        QCOMPARE(host.editor->editorHeight(), 56.0);
    }

    void commands_data()
    {
        using pagescripts::Toggle;
        QTest::addColumn<EditorCommand>("command");
        QTest::addColumn<pagescripts::Call>("call");
        // The lambda and the call are wrapped by hand because the type streamed into a row has to
        // be exactly that of its column; Qt Test does not convert.
        QTest::newRow("bold") << EditorCommand([](PageEditor &e) { e.toggle(Toggle::Bold); })
                              << pagescripts::Call(pagescripts::ToggleFormat{Toggle::Bold});
        QTest::newRow("task list") << EditorCommand([](PageEditor &e) { e.toggle(Toggle::TaskList); })
                                   << pagescripts::Call(pagescripts::ToggleFormat{Toggle::TaskList});
        QTest::newRow("paragraph") << EditorCommand([](PageEditor &e) { e.setHeading(0); })
                                   << pagescripts::Call(pagescripts::SetHeading{0});
        QTest::newRow("heading 2") << EditorCommand([](PageEditor &e) { e.setHeading(2); })
                                   << pagescripts::Call(pagescripts::SetHeading{2});
        QTest::newRow("heading 3") << EditorCommand([](PageEditor &e) { e.setHeading(3); })
                                   << pagescripts::Call(pagescripts::SetHeading{3});
        QTest::newRow("blur") << EditorCommand([](PageEditor &e) { e.blur(); })
                              << pagescripts::Call(pagescripts::Blur{});
        QTest::newRow("focus at the end")
            << EditorCommand([](PageEditor &e) { e.focusAtEnd(); }) << pagescripts::Call(pagescripts::FocusEnd{});
        QTest::newRow("caret at a point") << EditorCommand([](PageEditor &e) { e.placeCaretAt(QPointF(12, 30.5)); })
                                          << pagescripts::Call(pagescripts::PlaceCaretAt{QPointF(12, 30.5)});
        QTest::newRow("ctrl+click at a point") << EditorCommand([](PageEditor &e) { e.ctrlClickAt(QPointF(4, 8)); })
                                               << pagescripts::Call(pagescripts::CtrlClickAt{QPointF(4, 8)});
        QTest::newRow("accent") << EditorCommand([](PageEditor &e) { e.setAccent(QStringLiteral("rgb(1,2,3)")); })
                                << pagescripts::Call(pagescripts::SetAccent{QStringLiteral("rgb(1,2,3)")});
        QTest::newRow("edge fades") << EditorCommand([](PageEditor &e) { e.setEdgeFades(52, 0); })
                                    << pagescripts::Call(pagescripts::SetEdgeFades{52, 0});
        // Clearing the page is a push of an empty text, not a call of its own kind.
        QTest::newRow("clear") << EditorCommand([](PageEditor &e) { e.clearPage(); })
                               << pagescripts::Call(pagescripts::LoadMarkdown{});
    }

    // Each command reaches the page as one call, once.
    void commands()
    {
        QFETCH(EditorCommand, command);
        QFETCH(pagescripts::Call, call);
        Host host(QStringLiteral("text"));
        host.page->calls.clear();
        command(*host.editor);
        // Comparing with a list of one shows both that the call was sent and that nothing went
        // along with it.
        QCOMPARE(host.page->calls, QList<pagescripts::Call>{call});
    }

    // A command that would carry something other than a colour sends nothing.
    void implausibleAccentIsNotSent()
    {
        Host host(QStringLiteral("text"));
        host.page->calls.clear();
        host.editor->setAccent(QStringLiteral("red');alert(1);('"));
        QVERIFY(host.page->calls.isEmpty());
    }

    void bridgeGetsPageBackOnNativeChange()
    {
        Host host(QStringLiteral("text"));
        host.bridge.setEditor(nullptr);
        // The text is the one already there, so no push is needed; the link to the bridge is
        // renewed all the same.
        host.editor->setText(QStringLiteral("text"));
        QCOMPARE(host.bridge.editor(), static_cast<QObject *>(host.editor.get()));
    }

    void pageDeletedElsewhere()
    {
        Host host(QStringLiteral("text"));
        delete host.page.data();
        QVERIFY(host.page.isNull());
        QCOMPARE(host.editor->page(), nullptr);
        host.editor->setText(QStringLiteral("changed")); // must not touch the deleted page
        QCOMPARE(host.editor->text(), QStringLiteral("changed"));
        // Nothing could be sent, so the synced text stays "text" while text() has moved on to
        // "changed".
        QCOMPARE(host.editor->lastSyncedText(), QStringLiteral("text"));
    }

    // A listener may close the note (and so the host) while a page update is
    // being applied, and reports queued before may still be pending.
    void hostDeletedByListener()
    {
        Host host(QStringLiteral("text"));
        PageEditor *editor = host.editor.get();
        // The listener destroys the sender while its signal is still being sent. The editor
        // therefore has to check that it still exists before it touches a member after the signal.
        // The receiver is the test object, because the editor is about to go.
        connect(editor, &PageEditor::textChanged, this, [&host] { host.editor.reset(); });
        host.page->reportFormat(FakeEditorPage::json(R"({"visible":true})"));
        // The length of 3 comes with the text that ends the host, and the bridge outlives it. The
        // count of 0 at the end shows that the rest of the report is not applied once the editor
        // is gone.
        host.page->reportContent(QStringLiteral("bye"), 300, 3);
        QVERIFY(!host.editor);
        QVERIFY(host.page.isNull()); // the host owned the page
        // Drains through the test object, since there is no editor left to pass.
        QVERIFY(drainQueued(this));
        QCOMPARE(host.bridge.state().visible, false); // the queued report died with the host
        QCOMPARE(host.bridge.visibleCharCount(), 0);
    }

    // Keys typed before the page shows the text wait, then reach the page in
    // the order they were typed, after the text and the caret: printable
    // ones and editing keys alike, each once. The application's shortcuts
    // are never held.
    void keysTypedBeforeTheTextShowsArriveAfterTheCaretInOrder()
    {
        CtrlNFilter shortcuts;
        qApp->installEventFilter(&shortcuts);
        TypingHost host(QStringLiteral("note"));
        QVERIFY(host.editor->isHoldingKeys());

        QTest::keyClicks(&host.view, QStringLiteral("ab")); // before the web view has its key widget
        KeyRecorder *keys = host.startPage();
        QTest::keyClick(keys, Qt::Key_Return);
        QTest::keyClick(keys, Qt::Key_N, Qt::ControlModifier);
        QTest::keyClick(keys, Qt::Key_Backspace);
        host.page->finishLoad(true); // ready: the text is sent
        QTest::keyClick(keys, Qt::Key_Tab);
        QCOMPARE(host.page->loads().size(), 1);
        // This report sends textShown, whose listener puts caret() among the page's scripts. The
        // editor then asks to be called once the scripts so far have run, which is the one entry
        // in pendingAfterScripts.
        host.page->reportContent(QStringLiteral("note")); // the page shows it; the caret goes in
        QCOMPARE(host.page->scripts.last(), QStringLiteral("caret()"));
        QCOMPARE(host.page->pendingAfterScripts.size(), size_t(1));
        // Text shown is not enough to let keys through: until the caret script has run they could
        // land in the wrong place, so these two join the end of the queue.
        QTest::keyClick(keys, Qt::Key_Left);
        QTest::keyClicks(keys, QStringLiteral("c"));
        QVERIFY(keys->keys.isEmpty());
        QVERIFY(host.editor->isHoldingKeys());

        // Runs caret() and then the waiting callback, which hands over the held keys.
        host.page->runScripts(); // the page placed the caret
        const QStringList typed = {QStringLiteral("a"),         QStringLiteral("-a"),         QStringLiteral("b"),
                                   QStringLiteral("-b"),        QStringLiteral("Return"),     QStringLiteral("-Return"),
                                   QStringLiteral("Backspace"), QStringLiteral("-Backspace"), QStringLiteral("Tab"),
                                   QStringLiteral("-Tab"),      QStringLiteral("Left"),       QStringLiteral("-Left"),
                                   QStringLiteral("c"),         QStringLiteral("-c")};
        // Seven keys with press and release make 14 entries. Ctrl+N is not among them: the filter
        // took it while the others were held.
        QCOMPARE(keys->keys, typed);
        QVERIFY(!host.editor->isHoldingKeys());
        QCOMPARE(shortcuts.presses, 1);

        // Later keys go straight through, and a reload delivers nothing again.
        QTest::keyClicks(keys, QStringLiteral("d"));
        host.page->finishLoad(true);
        host.page->reportContent(QStringLiteral("noted"));
        // With no keys held, the second load does not ask for a callback, so there is nothing that
        // could deliver the old keys twice.
        QVERIFY(host.page->pendingAfterScripts.empty());
        host.page->runScripts();
        const QStringList later = {QStringLiteral("d"), QStringLiteral("-d")};
        QCOMPARE(keys->keys, typed + later);
        qApp->removeEventFilter(&shortcuts);
    }

    // A page that drops the scripts before it ran them (it started anew)
    // keeps the keys until it shows the text again.
    void keysWaitForAPageThatStartedAnew()
    {
        TypingHost host(QStringLiteral("note"));
        KeyRecorder *keys = host.startPage();
        QTest::keyClicks(keys, QStringLiteral("xy"));
        host.page->finishLoad(true);
        host.page->reportContent(QStringLiteral("note"));
        // Throws away the caret script together with the callback that would have handed over the
        // keys. The editor must not count them as delivered, and "z" has to line up behind them.
        host.page->dropScripts();
        QTest::keyClicks(keys, QStringLiteral("z"));
        QVERIFY(keys->keys.isEmpty());
        QVERIFY(host.editor->isHoldingKeys());

        host.page->finishLoad(true);
        host.page->reportContent(QStringLiteral("note"));
        // The second load sent textShown again and so brought a new caret script and callback. The
        // three keys arrive now, once each.
        host.page->runScripts();
        QCOMPARE(keys->keys, QStringList({QStringLiteral("x"), QStringLiteral("-x"), QStringLiteral("y"),
                                          QStringLiteral("-y"), QStringLiteral("z"), QStringLiteral("-z")}));
    }

    void bridgeDeletedBeforeQueuedReport()
    {
        auto bridge = std::make_unique<EditorBridge>();
        auto *page = new FakeEditorPage;
        PageEditor editor(page, bridge.get());
        page->finishLoad(true);
        page->reportFormat(FakeEditorPage::json(R"({"visible":true})"));
        // Two kinds of report are now queued, both meant for the bridge that is deleted next;
        // running them must not reach it.
        page->reportScroll(1, 0);
        bridge.reset();
        // Text and height belong to the editor, but the length of 11 would go to the bridge. The
        // text has to be applied although that part has nowhere to go.
        page->reportContent(QStringLiteral("still works"), 100, 11);
        QVERIFY(drainQueued(&editor));
        QCOMPARE(editor.text(), QStringLiteral("still works"));
        QVERIFY(!page->accents().isEmpty());
    }
};

// Supplies main() with the application object that the widgets and qApp need. The include after it
// is required because a class with Q_OBJECT is declared in this .cpp, so its moc code has to be
// compiled here too.
QTEST_MAIN(PageEditorTest)
#include "tst_PageEditor.moc"
