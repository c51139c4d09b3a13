/*
 * Exercises the application shell: which key presses become note actions, what the status menu
 * holds, how the feedback link is built, what start-up reads from arguments and environment, and
 * how one running instance takes requests from later launches. Table-driven tests take their rows
 * from the method of the same name ending in _data. The single-instance tests need real second
 * processes, so this executable starts itself again, and main() looks at the first argument to
 * decide whether to run the tests or play a child. Parent and child meet only if they use the same
 * data folder string and the same runtime directory.
 */
#include "app/AppDelegate.h"
#include "app/Shortcuts.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The table below has a column of this type, and test data passes through Qt's metatype system.
Q_DECLARE_METATYPE(ShortcutAction)

class TestAppShell : public QObject
{
    Q_OBJECT
private slots:
    void shortcutDispatch_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("key");
        QTest::addColumn<ShortcutAction>("expected");
        // Kept as an int so that rows can combine it with other modifiers using a plain or; the
        // test turns the result back into Qt::KeyboardModifiers.
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("ctrl-n") << ctrl << int(Qt::Key_N) << ShortcutAction::NewNote;
        QTest::newRow("ctrl-f") << ctrl << int(Qt::Key_F) << ShortcutAction::SearchAllNotes;
        QTest::newRow("ctrl-p") << ctrl << int(Qt::Key_P) << ShortcutAction::TogglePin;
        QTest::newRow("ctrl-q") << ctrl << int(Qt::Key_Q) << ShortcutAction::CloseNote;
        // The keypad flag says where a key sits and is not a modifier the user holds, so it must
        // not stop a match. Shift, Alt or Meta beside Ctrl must, as the next rows check.
        QTest::newRow("ctrl-keypad-n") << (ctrl | int(Qt::KeypadModifier)) << int(Qt::Key_N) << ShortcutAction::NewNote;
        QTest::newRow("ctrl-shift-n") << (ctrl | int(Qt::ShiftModifier)) << int(Qt::Key_N) << ShortcutAction::None;
        QTest::newRow("ctrl-alt-n") << (ctrl | int(Qt::AltModifier)) << int(Qt::Key_N) << ShortcutAction::None;
        QTest::newRow("ctrl-meta-q") << (ctrl | int(Qt::MetaModifier)) << int(Qt::Key_Q) << ShortcutAction::None;
        QTest::newRow("meta-n") << int(Qt::MetaModifier) << int(Qt::Key_N) << ShortcutAction::None;
        QTest::newRow("alt-f") << int(Qt::AltModifier) << int(Qt::Key_F) << ShortcutAction::None;
        QTest::newRow("plain-n") << 0 << int(Qt::Key_N) << ShortcutAction::None;
        QTest::newRow("ctrl-b") << ctrl << int(Qt::Key_B) << ShortcutAction::None;
        // The status menu shows Ctrl+A for All Notes, but here it must stay unclaimed so that the
        // focused widget still gets it.
        QTest::newRow("ctrl-a") << ctrl << int(Qt::Key_A) << ShortcutAction::None;
    }
    void shortcutDispatch()
    {
        QFETCH(int, modifiers);
        QFETCH(int, key);
        QFETCH(ShortcutAction, expected);
        QCOMPARE(shortcutFor(Qt::KeyboardModifiers(modifiers), key), expected);
    }

    // The filter takes the four shortcuts before the focused widget and lets
    // everything else through untouched.
    void filterConsumesOnlyShortcuts()
    {
        QList<ShortcutAction> seen;
        // The callback writes to seen by reference, so seen is declared first and outlives the
        // filter.
        ShortcutFilter filter([&](ShortcutAction a) { seen << a; });
        // A filter on the application object sees events before the widget they are sent to, which
        // is how shortcuts win over the line edit.
        qApp->installEventFilter(&filter);
        QLineEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.setFocus();

        // Ctrl+F and Ctrl+Q should be recorded, Ctrl+Shift+N should not, and the plain letters
        // should arrive as text. That leaves two entries in seen and "fq" in the edit.
        QTest::keyClick(&edit, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(&edit, Qt::Key_Q, Qt::ControlModifier);
        QTest::keyClick(&edit, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClicks(&edit, QStringLiteral("fq"));
        QCOMPARE(seen, (QList<ShortcutAction>{ShortcutAction::SearchAllNotes, ShortcutAction::CloseNote}));
        QCOMPARE(edit.text(), QStringLiteral("fq"));

        // A held key repeats, but only the first press acts.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, QStringLiteral("n"), true);
        // Ctrl+N would normally add NewNote as a third entry. The repeat must be reported as
        // handled yet leave the count at two.
        QVERIFY(QCoreApplication::sendEvent(&edit, &repeat));
        QCOMPARE(seen.size(), 2);
        qApp->removeEventFilter(&filter);
    }

    void statusMenu()
    {
        AppDelegate delegate;
        delegate.setupStatusItem();
        QStringList items;
        // Flattens each entry to "text|shortcut", or "-" for a separator, so one list comparison
        // covers order, wording and keys. An entry without a shortcut ends in a bare bar, as Send
        // Feedback does.
        for (QAction *action : delegate.menu()->actions())
            items << (action->isSeparator() ? QStringLiteral("-")
                                            : action->text() + QLatin1Char('|') + action->shortcut().toString());
        QCOMPARE(items, (QStringList{QStringLiteral("New Note|Ctrl+N"), QStringLiteral("All Notes|Ctrl+A"),
                                     QStringLiteral("-"), QStringLiteral("Send Feedback\u2026|"), QStringLiteral("-"),
                                     QStringLiteral("Quit Veltrop|Ctrl+Q")}));
    }

    void feedbackUrl()
    {
        const QUrl url = AppDelegate::feedbackUrl(QStringLiteral("hello@example.org"));
        QCOMPARE(url.toString(QUrl::FullyEncoded), QStringLiteral("mailto:hello@example.org?subject=Veltrop%20Feedback"));
        // An address can't smuggle in parameters of its own.
        const QUrl odd = AppDelegate::feedbackUrl(QStringLiteral("a@b.org?cc=x@y.org"));
        // If the address were pasted into a URL string, the query would begin at its own question
        // mark and carry the cc. Only the subject may be there. Decoded form is asked for, hence
        // the plain space.
        QCOMPARE(odd.query(QUrl::FullyDecoded), QStringLiteral("subject=Veltrop Feedback"));
    }

    void feedbackAddressFromEnvironment()
    {
        qputenv("VELTROP_FEEDBACK_ADDRESS", "someone@example.net");
        QCOMPARE(AppDelegate::feedbackAddress(), QStringLiteral("someone@example.net"));
        // With the variable gone there must still be an address to write to. Only the @ is
        // checked, so the fallback can change without breaking the test.
        qunsetenv("VELTROP_FEEDBACK_ADDRESS");
        QVERIFY(AppDelegate::feedbackAddress().contains(QLatin1Char('@')));
    }

    void requestFromArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("request");
        // The first argument is the program's own name, as in a real command line. An unknown
        // option gives the same empty request as no option.
        QTest::newRow("none") << QStringList{"veltrop"} << QString();
        QTest::newRow("new") << QStringList{"veltrop", "--new-note"} << QStringLiteral("new-note");
        QTest::newRow("search") << QStringList{"veltrop", "--search"} << QStringLiteral("search");
        QTest::newRow("unknown") << QStringList{"veltrop", "--other"} << QString();
    }
    void requestFromArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, request);
        QCOMPARE(startup::requestFromArguments(args), request);
    }

    void xcbChosenUnderWayland_data()
    {
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("expected");
        // An empty value in this table means the variable is unset. Only this row expects a
        // change: a Wayland session, an X display to fall back on, and no platform chosen by the
        // user.
        QTest::newRow("wayland with X") << QByteArray() << QByteArray("wayland-0") << QByteArray(":0") << QByteArray("xcb");
        QTest::newRow("wayland without X") << QByteArray() << QByteArray("wayland-0") << QByteArray() << QByteArray();
        QTest::newRow("user's choice kept") << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0")
                                            << QByteArray("wayland");
        QTest::newRow("plain X") << QByteArray() << QByteArray() << QByteArray(":0") << QByteArray();
    }
    void xcbChosenUnderWayland()
    {
        QFETCH(QByteArray, platform);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, expected);
        // The environment belongs to the whole process, so the real values are put back for the
        // tests that follow.
        const QByteArray saved[] = {qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"),
                                    qgetenv("XDG_SESSION_TYPE")};
        // Empty is treated as unset, both for the rows and for restoring, since qgetenv returns an
        // empty array for a variable that does not exist.
        auto set = [](const char *name, const QByteArray &value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        set("QT_QPA_PLATFORM", platform);
        set("WAYLAND_DISPLAY", wayland);
        set("DISPLAY", display);
        // Cleared so that the session the tests happen to run in cannot influence the choice.
        qunsetenv("XDG_SESSION_TYPE");
        startup::preferXcbUnderWayland();
        // Read before the restore and compared after it: a failing QCOMPARE returns at once and
        // would otherwise leave the altered environment behind.
        const QByteArray got = qgetenv("QT_QPA_PLATFORM");
        set("QT_QPA_PLATFORM", saved[0]);
        set("WAYLAND_DISPLAY", saved[1]);
        set("DISPLAY", saved[2]);
        set("XDG_SESSION_TYPE", saved[3]);
        QCOMPARE(got, expected);
    }

    void secondInstanceHandsOver()
    {
        // A private directory keeps the test's lock and socket apart from those of an instance
        // really running on this machine.
        QTemporaryDir runtime;
        SingleInstance primary(QStringLiteral("/data/a"), runtime.path());
        QVERIFY(primary.claim());
        QSignalSpy received(&primary, &SingleInstance::requestReceived);

        // Another data folder is another instance.
        SingleInstance other(QStringLiteral("/data/b"), runtime.path());
        QVERIFY(other.claim());

        // The second launch runs in another process, as it would for real.
        QProcess second;
        // Starts this same executable; the --send argument makes main() act as the second launch
        // instead of running the tests.
        second.setProgram(QCoreApplication::applicationFilePath());
        second.setArguments({QStringLiteral("--send"), runtime.path(), QStringLiteral("new-note")});
        second.start();
        // The waiting macro keeps the event loop turning, which the primary needs to receive the
        // request in this process. A blocking wait on the child would hold it up.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
        QCOMPARE(received.first().first().toString(), QStringLiteral("new-note"));
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
        // Zero means the child failed to claim and then delivered its request. It returns 2 if it
        // could claim, and 1 if sending failed.
        QCOMPARE(second.exitCode(), 0);
    }

    // An instance killed without cleaning up leaves its lock and socket; the
    // next launch must take over instead of handing off to nobody.
    void crashedInstanceIsRecovered()
    {
        QTemporaryDir runtime;
        QProcess crashed;
        crashed.setProgram(QCoreApplication::applicationFilePath());
        crashed.setArguments({QStringLiteral("--hold"), runtime.path()});
        crashed.start();
        // The child prints only after its claim succeeded. Killing it earlier could leave no lock
        // behind, and there would be nothing to recover from.
        QVERIFY(crashed.waitForReadyRead(10000));
        QCOMPARE(crashed.readLine().trimmed(), QByteArray("claimed"));
        crashed.kill();
        QVERIFY(crashed.waitForFinished(10000));
        // Proves the leftover lock is really there, so the claim below is not won in an empty
        // directory. The temporary object is used just for its path and claims nothing.
        QVERIFY(QFile::exists(SingleInstance(QStringLiteral("/data/a"), runtime.path()).lockPath()));

        SingleInstance next(QStringLiteral("/data/a"), runtime.path());
        QVERIFY(next.claim());
        // Claiming alone is not enough: the new primary must also be reachable, so a real second
        // launch sends it a request.
        QSignalSpy received(&next, &SingleInstance::requestReceived);
        QProcess second;
        second.setProgram(QCoreApplication::applicationFilePath());
        second.setArguments({QStringLiteral("--send"), runtime.path(), QStringLiteral("reopen")});
        second.start();
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
        QCOMPARE(second.exitCode(), 0);
    }
};

// Child-process roles used by the single-instance tests.
int main(int argc, char *argv[])
{
    // Checked before any application object exists, because the child roles make their own. Other
    // arguments fall through to the test run.
    if (argc >= 3 && (qstrcmp(argv[1], "--send") == 0 || qstrcmp(argv[1], "--hold") == 0)) {
        QCoreApplication app(argc, argv);
        // The folder string must stay equal to the one the tests give their primary, or the child
        // would count as a separate instance.
        SingleInstance instance(QStringLiteral("/data/a"), QString::fromLocal8Bit(argv[2]));
        if (qstrcmp(argv[1], "--hold") == 0) {
            if (!instance.claim())
                return 3;
            std::printf("claimed\n");
            // Standard output is a pipe here and normally buffered, and exec() does not return.
            // Without the flush the parent would wait for the line until its timeout.
            std::fflush(stdout);
            // Keeps the claim held until the parent kills the process.
            return QCoreApplication::exec();
        }
        if (instance.claim())
            return 2; // there should have been a primary
        return instance.sendToPrimary(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    }
    // The tests show a line edit and build a menu, so this path needs the full widget application,
    // unlike the child roles.
    QApplication app(argc, argv);
    TestAppShell test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appshell.moc"
