// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShellFixture.h"
#include "app/AppShell.h"
#include "app/Autostart.h"
#include "app/NotesFolderGuard.h"
#include "app/Shortcuts.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "models/NoteStore.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include <memory>
#include <vector>

// Tests the parts around the notes: shortcuts, the tray menu and its tooltip, the autostart entry,
// startup arguments, and the guards that allow one instance per data folder. A slot ending in
// _data fills a table, and the slot it is named after runs once per row. Tests that need a second
// process start this same binary with --send or --hold, which main handles before any test runs.
// Those child roles use the key /data/a and the runtime folder passed to them, so the parent side
// must use the same pair to meet them. Environment variables changed by a test are put back by it.
Q_DECLARE_METATYPE(ShortcutAction)

class TestAppShell : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives a modifier mask, a key and the action they must map to. Extra modifiers turn
    // a shortcut into None, as in Ctrl+Shift+N or Ctrl+Meta+Q; the keypad flag is the exception
    // and is ignored.
    void shortcutDispatch_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("key");
        QTest::addColumn<ShortcutAction>("expected");
        // Held as an int because the columns are ints; the rows combine it with other flags by a
        // plain bitwise or.
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("ctrl-n") << ctrl << int(Qt::Key_N) << ShortcutAction::NewNote;
        QTest::newRow("ctrl-f") << ctrl << int(Qt::Key_F) << ShortcutAction::SearchAllNotes;
        QTest::newRow("ctrl-p") << ctrl << int(Qt::Key_P) << ShortcutAction::TogglePin;
        QTest::newRow("ctrl-q") << ctrl << int(Qt::Key_Q) << ShortcutAction::CloseNote;
        QTest::newRow("ctrl-keypad-n") << (ctrl | int(Qt::KeypadModifier)) << int(Qt::Key_N) << ShortcutAction::NewNote;
        QTest::newRow("ctrl-shift-n") << (ctrl | int(Qt::ShiftModifier)) << int(Qt::Key_N) << ShortcutAction::None;
        QTest::newRow("ctrl-alt-n") << (ctrl | int(Qt::AltModifier)) << int(Qt::Key_N) << ShortcutAction::None;
        QTest::newRow("ctrl-meta-q") << (ctrl | int(Qt::MetaModifier)) << int(Qt::Key_Q) << ShortcutAction::None;
        QTest::newRow("meta-n") << int(Qt::MetaModifier) << int(Qt::Key_N) << ShortcutAction::None;
        QTest::newRow("alt-f") << int(Qt::AltModifier) << int(Qt::Key_F) << ShortcutAction::None;
        QTest::newRow("plain-n") << 0 << int(Qt::Key_N) << ShortcutAction::None;
        // Ctrl keys without an app action must give None, so that the text field gets them.
        QTest::newRow("ctrl-b") << ctrl << int(Qt::Key_B) << ShortcutAction::None;
        QTest::newRow("ctrl-a") << ctrl << int(Qt::Key_A) << ShortcutAction::None;
        QTest::newRow("ctrl-w") << ctrl << int(Qt::Key_W) << ShortcutAction::CloseKeyboardNote;
        QTest::newRow("ctrl-shift-w") << (ctrl | int(Qt::ShiftModifier)) << int(Qt::Key_W) << ShortcutAction::None;
        QTest::newRow("ctrl-tab") << ctrl << int(Qt::Key_Tab) << ShortcutAction::NextNote;
        // Qt reports Shift+Tab as Key_Backtab, so going backwards has to be recognised by the key;
        // the next row shows that it works without the Shift flag too.
        QTest::newRow("ctrl-shift-backtab")
            << (ctrl | int(Qt::ShiftModifier)) << int(Qt::Key_Backtab) << ShortcutAction::PreviousNote;
        QTest::newRow("ctrl-backtab") << ctrl << int(Qt::Key_Backtab) << ShortcutAction::PreviousNote;
        QTest::newRow("plain-tab") << 0 << int(Qt::Key_Tab) << ShortcutAction::None;
        QTest::newRow("shift-backtab") << int(Qt::ShiftModifier) << int(Qt::Key_Backtab) << ShortcutAction::None;
        // F6 is the one shortcut here that needs no modifier, and adding Ctrl to it gives None.
        QTest::newRow("f6") << 0 << int(Qt::Key_F6) << ShortcutAction::NoteControls;
        QTest::newRow("ctrl-f6") << ctrl << int(Qt::Key_F6) << ShortcutAction::None;
        QTest::newRow("ctrl-alt-tab") << (ctrl | int(Qt::AltModifier)) << int(Qt::Key_Tab) << ShortcutAction::None;
    }
    void shortcutDispatch()
    {
        QFETCH(int, modifiers);
        QFETCH(int, key);
        QFETCH(ShortcutAction, expected);
        // A mask of 0 becomes the empty flag set, which is how the plain rows express "no
        // modifier".
        QCOMPARE(shortcutFor(Qt::KeyboardModifiers(modifiers), key), expected);
    }

    // The filter takes the four shortcuts before the focused widget and lets
    // everything else through untouched.
    void filterConsumesOnlyShortcuts()
    {
        // Collects the reported actions in order, so both their number and their sequence can be
        // compared.
        QList<ShortcutAction> seen;
        ShortcutFilter filter([&](ShortcutAction a) { seen << a; });
        // A filter on the application sees an event before the widget it is meant for, which is
        // what allows a shortcut to be taken away from the line edit.
        qApp->installEventFilter(&filter);
        QLineEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.setFocus();

        // Five clicks follow: two known shortcuts, one with an extra Shift, and two plain letters.
        // The callback must see only the first two, and the edit must contain only the letters.
        QTest::keyClick(&edit, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(&edit, Qt::Key_Q, Qt::ControlModifier);
        QTest::keyClick(&edit, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClicks(&edit, QStringLiteral("fq"));
        QCOMPARE(seen, (QList<ShortcutAction>{ShortcutAction::SearchAllNotes, ShortcutAction::CloseNote}));
        QCOMPARE(edit.text(), QStringLiteral("fq"));

        // A held key repeats, but only the first press acts.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, QStringLiteral("n"), true);
        // The last constructor argument above marks this press as an auto-repeat. It must be
        // consumed like any Ctrl+N, yet seen stays at 2 because no third action is reported.
        QVERIFY(QCoreApplication::sendEvent(&edit, &repeat));
        QCOMPARE(seen.size(), 2);
        qApp->removeEventFilter(&filter);
    }

    // Ctrl+N held down: X sends a release and a press at one instant for
    // each repeat, which Qt does not always flag; a real second press comes
    // later than the release before it.
    void heldShortcutActsOnce_data()
    {
        // The sign of an entry picks the event type and its absolute value is the timestamp in
        // milliseconds, so time 0 can't be used for a press.
        QTest::addColumn<QList<int>>("events"); // +t: press at t, -t: release at t
        QTest::addColumn<int>("acts");
        QTest::newRow("one press") << QList<int>{+100, -180} << 1;
        // The press at 100 acts. The releases at 760, 800 and 840 are each followed by a press at
        // the same time, so those presses count as repeats; the release at 900 ends the hold. One
        // action in all.
        QTest::newRow("repeats as release and press at one time")
            << QList<int>{+100, -760, +760, -800, +800, -840, +840, -900} << 1;
        // The second press comes at 400, which is 220 ms after the release at 180, so it counts as
        // a new one.
        QTest::newRow("two presses") << QList<int>{+100, -180, +400, -480} << 2;
        // The press at 760 shares its time with a release and is a repeat. The one at 1200 comes
        // 400 ms after the release at 800 and acts again, while the one at 1900 is a repeat once
        // more: two actions.
        QTest::newRow("held, let go, held again") << QList<int>{+100, -760, +760, -800, +1200, -1900, +1900} << 2;
    }
    void heldShortcutActsOnce()
    {
        QFETCH(QList<int>, events);
        QFETCH(int, acts);
        int seen = 0;
        // The comparison adds 1 or 0, so only NewNote is counted. The filter is built anew for
        // each row, which keeps the timing of one row out of the next.
        ShortcutFilter filter([&](ShortcutAction a) { seen += a == ShortcutAction::NewNote; });
        // A bare QObject is enough, since sendEvent runs an object's event filters whether or not
        // it is a widget.
        QObject target;
        target.installEventFilter(&filter);
        for (int e : std::as_const(events)) {
            // The auto-repeat flag is left at its default of false, so the filter has nothing but
            // the timestamps to tell a repeat from a real press.
            QKeyEvent key(e > 0 ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_N, Qt::ControlModifier,
                          QStringLiteral("n"));
            key.setTimestamp(quint64(std::abs(e)));
            QCoreApplication::sendEvent(&target, &key);
        }
        QCOMPARE(seen, acts);
    }

    // Flattens the menu into one string per entry, "text|shortcut" or "-" for a separator, so a
    // single comparison pins wording, order and shortcuts. An entry without a shortcut ends in a
    // bare bar.
    void statusMenu()
    {
        ShellFixture parts;
        AppShell &delegate = parts.shell;
        delegate.setupStatusItem();
        QStringList items;
        for (QAction *action : delegate.menu()->actions())
            items << (action->isSeparator() ? QStringLiteral("-")
                                            : action->text() + QLatin1Char('|') + action->shortcut().toString());
        // Only keys that do what the item does: Ctrl+A selects text, Ctrl+Q closes a note.
        QCOMPARE(items,
                 (QStringList{QStringLiteral("New Note|Ctrl+N"), QStringLiteral("All Notes|"), QStringLiteral("-"),
                              QStringLiteral("Start at Login|"), QStringLiteral("Settings\u2026|"),
                              QStringLiteral("Send Feedback\u2026|"), QStringLiteral("-"),
                              QStringLiteral("Hide Notes|"), QStringLiteral("Bring All Notes on Screen|"),
                              QStringLiteral("-"), QStringLiteral("Quit Veltrop|")}));
    }

    // An empty exec column means the path must be refused. In the row with shell characters, $
    // becomes \$ by quoting and \\$ by the value's own escaping, a single backslash in the path
    // grows to two and then four, and 50% becomes 50%%.
    void autostartEntry_data()
    {
        QTest::addColumn<QString>("binary");
        QTest::addColumn<QByteArray>("exec");
        QTest::newRow("installed") << QStringLiteral("/usr/lib/veltrop/veltrop")
                                   << QByteArray("Exec=\"/usr/lib/veltrop/veltrop\"\n");
        QTest::newRow("space stays in one argument")
            << QStringLiteral("/opt/My Apps/veltrop") << QByteArray("Exec=\"/opt/My Apps/veltrop\"\n");
        // Quoting escapes ", `, $ and \ with a backslash; the value escapes every
        // backslash again; % is doubled so it is no field code.
        QTest::newRow("characters a shell would act on")
            << QStringLiteral("/home/a$b/\"q\"/x\\y/`id`;50%/veltrop")
            << QByteArray("Exec=\"/home/a\\\\$b/\\\\\"q\\\\\"/x\\\\\\\\y/\\\\`id\\\\`;50%%/veltrop\"\n");
        QTest::newRow("relative path refused") << QStringLiteral("veltrop") << QByteArray();
        // A line break would end the Exec line and let the rest of the path pass as a second key,
        // so the whole path is refused rather than escaped.
        QTest::newRow("line break refused") << QStringLiteral("/tmp/a\nExec=/bin/sh") << QByteArray();
    }
    void autostartEntry()
    {
        QFETCH(QString, binary);
        QFETCH(QByteArray, exec);
        const std::optional<QByteArray> entry = autostart::desktopEntry(binary);
        // Refusal is an empty optional, so there must be an entry exactly when the row expects an
        // Exec line. The early return keeps the checks below from reading a missing value.
        QCOMPARE(entry.has_value(), !exec.isEmpty());
        if (!entry)
            return;
        QVERIFY(entry->startsWith("[Desktop Entry]\nType=Application\n"));
        // The newline put in front makes the match start at the beginning of a line, and exec ends
        // with its own newline, so the complete line is compared and not just a part of it.
        QVERIFY2(entry->contains("\n" + exec), entry->constData());
        QCOMPARE(entry->count("\nExec="), 1);
    }

    // The tray item writes and removes the entry, and its check mark shows
    // whether the file is there, whoever put it there.
    void startAtLoginItem()
    {
        // XDG_CONFIG_HOME is pointed at a temporary folder so that switching the item on and off
        // can't touch the autostart entry of the user running the tests.
        QTemporaryDir config;
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        const QString entry = config.filePath(QStringLiteral("autostart/veltrop.desktop"));
        QCOMPARE(autostart::entryPath(), entry);
        {
            // The inner block ends the shell's life while the variable still points at the
            // temporary folder; the old value is put back only afterwards.
            ShellFixture parts;
            AppShell &delegate = parts.shell;
            delegate.setupStatusItem();
            // Looked up by its text, and still null if no entry matches, which the check after the
            // loop catches before the pointer is used.
            QAction *item = nullptr;
            for (QAction *action : delegate.menu()->actions()) {
                if (action->text() == QStringLiteral("Start at Login"))
                    item = action;
            }
            QVERIFY(item);
            QVERIFY(item->isCheckable());
            QVERIFY(!item->isChecked());

            // trigger() stands for a click: it flips the check mark and runs the handler, after
            // which the file must hold exactly what desktopEntry gives for the running binary.
            item->trigger();
            QVERIFY(item->isChecked());
            QFile file(entry);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), autostart::desktopEntry(QCoreApplication::applicationFilePath()).value());
            file.close();

            // The second click must take away the file as well as the check mark.
            item->trigger();
            QVERIFY(!item->isChecked());
            QVERIFY(!QFile::exists(entry));

            // Written behind the app's back: the menu shows it when it opens.
            QVERIFY(autostart::setEnabled(true, QStringLiteral("/usr/bin/veltrop"), entry));
            // Emitting the signal by hand stands for opening the menu. The item re-reads the file
            // at that moment, so the mark follows a file that was written, and later deleted,
            // without a click.
            emit delegate.menu()->aboutToShow();
            QVERIFY(item->isChecked());
            QVERIFY(QFile::remove(entry));
            emit delegate.menu()->aboutToShow();
            QVERIFY(!item->isChecked());
        }
        // qgetenv returns a null array for a variable that was not set, and an empty one for a
        // variable set to nothing; testing for null restores either state correctly.
        if (saved.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", saved);
    }

    // The subject has to be percent-encoded, with the space as %20.
    void feedbackUrl()
    {
        const QUrl url = AppShell::feedbackUrl(QStringLiteral("hello@example.org"));
        QCOMPARE(url.toString(QUrl::FullyEncoded),
                 QStringLiteral("mailto:hello@example.org?subject=Veltrop%20Feedback"));
        // An address can't smuggle in parameters of its own.
        const QUrl odd = AppShell::feedbackUrl(QStringLiteral("a@b.org?cc=x@y.org"));
        // The entire query must be the subject. Had the ?cc= in the address been read as the start
        // of a query, cc would turn up here.
        QCOMPARE(odd.query(QUrl::FullyDecoded), QStringLiteral("subject=Veltrop Feedback"));
    }

    // The environment variable wins while it is set. Without it there must still be some address,
    // of which only the @ is checked, so the default can change without touching this test.
    void feedbackAddressFromEnvironment()
    {
        qputenv("VELTROP_FEEDBACK_ADDRESS", "someone@example.net");
        QCOMPARE(AppShell::feedbackAddress(), QStringLiteral("someone@example.net"));
        qunsetenv("VELTROP_FEEDBACK_ADDRESS");
        QVERIFY(AppShell::feedbackAddress().contains(QLatin1Char('@')));
    }

    // The arguments include the program name, as in a real launch. A known option gives its name
    // without the dashes, while no option and an unknown one both give an empty request.
    void requestFromArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("request");
        QTest::newRow("none") << QStringList{"veltrop"} << QString();
        QTest::newRow("new") << QStringList{"veltrop", "--new-note"} << QStringLiteral("new-note");
        QTest::newRow("search") << QStringList{"veltrop", "--search"} << QStringLiteral("search");
        QTest::newRow("all notes") << QStringList{"veltrop", "--all-notes"} << QStringLiteral("all-notes");
        QTest::newRow("quit") << QStringList{"veltrop", "--quit"} << QStringLiteral("quit");
        QTest::newRow("unknown") << QStringList{"veltrop", "--other"} << QString();
    }
    void requestFromArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, request);
        QCOMPARE(startup::requestFromArguments(args), request);
    }

    // An empty column means the variable is unset. Only a Wayland session that also has an X
    // display, with no platform chosen, is switched to xcb; in the other rows QT_QPA_PLATFORM
    // keeps the value it had.
    void xcbChosenUnderWayland_data()
    {
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("wayland with X") << QByteArray() << QByteArray("wayland-0") << QByteArray(":0")
                                        << QByteArray("xcb");
        QTest::newRow("wayland without X") << QByteArray() << QByteArray("wayland-0") << QByteArray() << QByteArray();
        QTest::newRow("user's choice kept")
            << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0") << QByteArray("wayland");
        QTest::newRow("plain X") << QByteArray() << QByteArray() << QByteArray(":0") << QByteArray();
    }
    void xcbChosenUnderWayland()
    {
        QFETCH(QByteArray, platform);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, expected);
        const QByteArray saved[] = {qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"),
                                    qgetenv("XDG_SESSION_TYPE")};
        // Treats an empty value as "unset", which serves both the table's empty columns and the
        // restoring of variables that were not there before.
        auto set = [](const char *name, const QByteArray &value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        set("QT_QPA_PLATFORM", platform);
        set("WAYLAND_DISPLAY", wayland);
        set("DISPLAY", display);
        // Cleared so that the session the tests happen to run in can't influence the result.
        qunsetenv("XDG_SESSION_TYPE");
        startup::preferXcbUnderWayland();
        // The result is read first, the environment restored next, and the comparison made last: a
        // failing QCOMPARE returns from the function and would otherwise leave the changed
        // variables to later tests.
        const QByteArray got = qgetenv("QT_QPA_PLATFORM");
        set("QT_QPA_PLATFORM", saved[0]);
        set("WAYLAND_DISPLAY", saved[1]);
        set("DISPLAY", saved[2]);
        set("XDG_SESSION_TYPE", saved[3]);
        QCOMPARE(got, expected);
    }

    void secondInstanceHandsOver()
    {
        QTemporaryDir runtime;
        // The child process uses this same key, so with the same runtime folder it looks for this
        // instance.
        SingleInstance primary(QStringLiteral("/data/a"), runtime.path());
        QVERIFY(primary.claim());
        // Set up before the child starts, so the request can't arrive unseen.
        QSignalSpy received(&primary, &SingleInstance::requestReceived);

        // Another data folder is another instance.
        SingleInstance other(QStringLiteral("/data/b"), runtime.path());
        // Both instances share the runtime folder, so only the key keeps their locks and sockets
        // apart.
        QVERIFY(other.claim());

        // The second launch runs in another process, as it would for real.
        QProcess second;
        second.setProgram(QCoreApplication::applicationFilePath());
        second.setArguments({QStringLiteral("--send"), runtime.path(), QStringLiteral("new-note")});
        second.start();
        // Waiting this way keeps the event loop running, which the primary needs in order to
        // accept the connection and read the request.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
        QCOMPARE(received.first().first().toString(), QStringLiteral("new-note"));
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
        // Exit code 0 means the request was handed over; 1 means sending failed, and 2 means the
        // child became the instance itself.
        QCOMPARE(second.exitCode(), 0);
    }

    // The guard follows the folder, not how its path is written.
    void notesFolderGuardHoldsTheRealFolder()
    {
        QTemporaryDir dir;
        const QString notes = dir.filePath(QStringLiteral("data/Veltrop/notes.json"));
        // Held by pointer so that the test can end this guard halfway through, while the others
        // are still to come.
        auto first = std::make_unique<NotesFolderGuard>(notes);
        QCOMPARE(first->state(), NotesFolderGuard::State::Held);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("data/Veltrop"))).isDir()); // made when missing
        QVERIFY(!first->key().isEmpty());
        QCOMPARE(QDir(first->folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList()); // nothing added to the folder

        // Through a symlinked data folder, and through a path with "..".
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("linked"))));
        for (const QString &other : {dir.filePath(QStringLiteral("linked/Veltrop/notes.json")),
                                     dir.filePath(QStringLiteral("data/../data/Veltrop/notes.json"))}) {
            // The second guard lives in the same process and is still refused, so holding is a
            // matter between guards and not just between processes. It also reports the key and
            // folder of the holder.
            const NotesFolderGuard second(other);
            QCOMPARE(second.state(), NotesFolderGuard::State::Taken);
            QCOMPARE(second.key(), first->key());
            QCOMPARE(second.folder(), first->folder());
        }
        // A notes file linked into the held folder from another one.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere/Veltrop"))));
        // No notes.json has been written, so this link points at a file that does not exist yet.
        // The guard must resolve it to the held folder all the same.
        QVERIFY(QFile::link(notes, dir.filePath(QStringLiteral("elsewhere/Veltrop/notes.json"))));
        QCOMPARE(NotesFolderGuard(dir.filePath(QStringLiteral("elsewhere/Veltrop/notes.json"))).state(),
                 NotesFolderGuard::State::Taken);
        // Another folder is another instance.
        const NotesFolderGuard unrelated(dir.filePath(QStringLiteral("other/Veltrop/notes.json")));
        QCOMPARE(unrelated.state(), NotesFolderGuard::State::Held);
        QVERIFY(unrelated.key() != first->key());

        first.reset(); // gone with its owner
        // The folder was reached through another path at first and is now free by every path. The
        // guard is a temporary and lets go at the end of the statement.
        QCOMPARE(NotesFolderGuard(dir.filePath(QStringLiteral("linked/Veltrop/notes.json"))).state(),
                 NotesFolderGuard::State::Held);
        // An empty path, as for a store without a file, leaves nothing to guard and is a state of
        // its own, not a failure.
        QCOMPARE(NotesFolderGuard(QString()).state(), NotesFolderGuard::State::Unguarded);
    }

    // Clients that connect and say nothing are let go, however many come, and
    // the next launch still gets through.
    void idleClientsAreDropped()
    {
        QTemporaryDir runtime;
        SingleInstance primary(QStringLiteral("/data/a"), runtime.path());
        QVERIFY(primary.claim());
        QSignalSpy received(&primary, &SingleInstance::requestReceived);
        // The sockets are kept alive here, so when one disconnects it is the server that closed
        // it.
        std::vector<std::unique_ptr<QLocalSocket>> idle;
        // Opens eight more connections than the cap allows and sends nothing on any of them.
        for (int i = 0; i < SingleInstance::kMaxClients + 8; ++i) {
            idle.push_back(std::make_unique<QLocalSocket>());
            idle.back()->connectToServer(primary.serverName());
            QVERIFY(idle.back()->waitForConnected(2000));
        }
        // Beyond the cap the oldest go at once; the rest after the idle timeout.
        QTRY_COMPARE_WITH_TIMEOUT(idle.front()->state(), QLocalSocket::UnconnectedState, 2000);
        // The newest client is within the cap, so only the idle timeout can end it; the extra 3000
        // ms is slack for slow machines.
        QTRY_COMPARE_WITH_TIMEOUT(idle.back()->state(), QLocalSocket::UnconnectedState,
                                  SingleInstance::kIdleTimeoutMs + 3000);
        // Dropping clients must not take the server down with them, so its socket file has to be
        // there still.
        QVERIFY(QFileInfo::exists(primary.serverName()));

        QProcess second;
        second.setProgram(QCoreApplication::applicationFilePath());
        second.setArguments({QStringLiteral("--send"), runtime.path(), QStringLiteral("search")});
        second.start();
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
        QCOMPARE(received.first().first().toString(), QStringLiteral("search"));
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
        QCOMPARE(second.exitCode(), 0);
    }

    void trayToolTipTellsWhyNotesAreNotSaved()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Veltrop"));
        ShellFixture parts(folder + QStringLiteral("/notes.json"));
        NoteStore &store = parts.store;
        AppShell &delegate = parts.shell;
        delegate.setupStatusItem();
        // The store is watched before anything fails, so the failure and the recovery below both
        // reach the tooltip.
        delegate.watchSaving(store);
        QCOMPARE(delegate.trayIcon()->toolTip(), QStringLiteral("Veltrop"));

        // Succeeds as well when the folder is not there, so it makes no difference whether the
        // store has created it.
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        store.createNote();
        // Forces the write now instead of waiting for a later save; it fails because a plain file
        // is in the folder's place.
        store.flush();
        QVERIFY(!store.saveFailure().isEmpty());
        const QString tip = delegate.trayIcon()->toolTip();
        // The tooltip must start with the app's name, say that notes are not saved, and repeat the
        // store's own reason.
        QVERIFY2(tip.startsWith(QStringLiteral("Veltrop")) && tip.contains(QStringLiteral("not saved"))
                     && tip.contains(store.saveFailure()),
                 qPrintable(tip));

        QVERIFY(QFile::remove(folder));
        store.flush(); // the retry, now
        // A save that works must clear the reason, and the tooltip has to go back to the plain
        // name.
        QCOMPARE(store.saveFailure(), QString());
        QCOMPARE(delegate.trayIcon()->toolTip(), QStringLiteral("Veltrop"));
    }

    // An instance that ends without tearing down (at quit) gives up its
    // socket and lock first: nothing is left behind, and the next launch
    // becomes the instance at once.
    void releasedInstanceLeavesNothingBehind()
    {
        QTemporaryDir runtime;
        SingleInstance first(QStringLiteral("/data/a"), runtime.path());
        QVERIFY(first.claim());
        QVERIFY(QFile::exists(first.serverName()));
        QVERIFY(QFile::exists(first.lockPath()));
        // Same key and same folder, so this claim must fail while the first instance holds the
        // lock, even within one process.
        SingleInstance blocked(QStringLiteral("/data/a"), runtime.path());
        QVERIFY(!blocked.claim());

        first.release();
        QVERIFY(!QFile::exists(first.serverName()));
        QVERIFY(!QFile::exists(first.lockPath()));
        first.release(); // again, and the destructor after it: nothing more happens

        // The first instance still exists as an object here, so the claim can only succeed if
        // release() alone gave everything up.
        SingleInstance next(QStringLiteral("/data/a"), runtime.path());
        QVERIFY(next.claim());
        QVERIFY(QFile::exists(next.serverName()));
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
        // The child prints its line only after claiming, so waiting for it makes sure the lock and
        // socket exist before the kill.
        QVERIFY(crashed.waitForReadyRead(10000));
        QCOMPARE(crashed.readLine().trimmed(), QByteArray("claimed"));
        // On Unix this sends SIGKILL, so no destructor runs in the child and nothing is cleaned
        // up.
        crashed.kill();
        QVERIFY(crashed.waitForFinished(10000));
        // This instance is built only to ask for the lock's path and claims nothing. Without the
        // check, the test could pass with no leftover to recover from.
        QVERIFY(QFile::exists(SingleInstance(QStringLiteral("/data/a"), runtime.path()).lockPath()));

        SingleInstance next(QStringLiteral("/data/a"), runtime.path());
        QVERIFY(next.claim());
        // Claiming is only half of it: a further launch must also reach the new instance through
        // the replaced socket.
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
    // The arguments are the role, the runtime folder and, for --send, the request. These roles
    // show no window, so a QCoreApplication is enough.
    if (argc >= 3 && (qstrcmp(argv[1], "--send") == 0 || qstrcmp(argv[1], "--hold") == 0)) {
        QCoreApplication app(argc, argv);
        SingleInstance instance(QStringLiteral("/data/a"), QString::fromLocal8Bit(argv[2]));
        if (qstrcmp(argv[1], "--hold") == 0) {
            if (!instance.claim())
                return 3;
            std::printf("claimed\n");
            // The parent reads through a pipe, where stdout is buffered in blocks; without the
            // flush the line would stay in the child and the parent would time out.
            std::fflush(stdout);
            // Keeps the claim until the parent kills the process.
            return QCoreApplication::exec();
        }
        if (instance.claim())
            return 2; // there should have been a primary
        // Reached only when another instance holds the claim, so the request has someone to go to.
        return instance.sendToPrimary(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    }
    // The tests use widgets and the tray, so they need a full QApplication, and it must outlive
    // the test object.
    QApplication app(argc, argv);
    TestAppShell test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AppShell.moc"
