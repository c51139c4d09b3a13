// SPDX-License-Identifier: GPL-3.0-or-later
// The app's start and end: the command line, the private folder of the lock
// and socket, whose lock and socket are trusted, and the rescue notice.
#include "ShellFixture.h"
#include "app/AppShell.h"
#include "app/CommandLine.h"
#include "app/PrivateFolder.h"
#include "app/RescueNotice.h"
#include "app/SingleInstance.h"
#include "models/NoteStore.h"
#include "models/NotesFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <future>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Runs the start and end of the program against real files, permissions, sockets and processes.
// The table tests build a scene from a short setup word, then compare what the code decides with
// the row. Scenes with another user's files need root to hand them over; without root such rows
// are left out, except for the private folder, where the caller's uid is changed instead. A
// listener that really runs as someone else comes from this same binary, started with
// --listen-as-stranger and handled by main before the tests. The rescue tests follow unsaved notes
// from the files found to the store they return to.
constexpr uid_t kStranger = 65534; // nobody

// Only root may give files to another user, so this decides which rows can be set up for real.
bool isRoot()
{
    return ::geteuid() == 0;
}

// lstat looks at the path itself and not at what a link leads to. The mask keeps the permission
// bits and drops the file type; -1 means the path could not be read.
int modeOf(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Creates the file or replaces its content, and counts a short write as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A listening socket at path, its file then handed to `owner`; -1 on failure.
int listenAt(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The struct starts out zeroed, so the copied path ends in a null byte as long as it is
    // shorter than sun_path.
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    // Close-on-exec keeps the descriptor out of child processes, which could otherwise hold the
    // socket open.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(fd, 8) != 0) {
        // The descriptor is negative when socket() itself failed, and then there is nothing to
        // close.
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    // The caller owns the descriptor. Closing it does not remove the socket file, which goes with
    // the temporary folder.
    return fd;
}

} // namespace

// Declared so that these enums can be column types in the tables below.
Q_DECLARE_METATYPE(privatefolder::Verdict)
Q_DECLARE_METATYPE(commandline::Parsed::Action)
Q_DECLARE_METATYPE(SingleInstance::Delivery)

class TestLifecycle : public QObject
{
    Q_OBJECT
private slots:
    void commandLine_data()
    {
        using A = commandline::Parsed::Action;
        // The rows leave out the program name, which the test adds. The request column is compared
        // only when the action is Run.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<A>("action");
        QTest::addColumn<QString>("request");
        QTest::newRow("nothing") << QStringList{} << A::Run << QString();
        QTest::newRow("new note") << QStringList{"--new-note"} << A::Run << QStringLiteral("new-note");
        QTest::newRow("quit") << QStringList{"--quit"} << A::Run << QStringLiteral("quit");
        QTest::newRow("toggle notes") << QStringList{"--toggle-notes"} << A::Run << QStringLiteral("toggle-notes");
        QTest::newRow("settings") << QStringList{"--settings"} << A::Run << QStringLiteral("settings");
        // Repeating one request is harmless and counts once, while two different ones, as in the
        // next row, contradict each other and are refused.
        QTest::newRow("same twice") << QStringList{"--search", "--search"} << A::Run << QStringLiteral("search");
        QTest::newRow("two requests") << QStringList{"--search", "--quit"} << A::Invalid << QString();
        QTest::newRow("help") << QStringList{"--help"} << A::Help << QString();
        QTest::newRow("help after unknown is still help") << QStringList{"-h"} << A::Help << QString();
        // Asking for the version wins over a request on the same line.
        QTest::newRow("version") << QStringList{"--new-note", "--version"} << A::Version << QString();
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << A::Invalid << QString();
        QTest::newRow("mistyped request") << QStringList{"--new-notes"} << A::Invalid << QString();
        // The app's own requests need two dashes, though Qt's options below are accepted with one.
        QTest::newRow("single dash request") << QStringList{"-quit"} << A::Invalid << QString();
        QTest::newRow("stray word") << QStringList{"notes.txt"} << A::Invalid << QString();
        // -platform takes the next argument as its value, so xcb is not a stray word and the
        // request after it still counts.
        QTest::newRow("qt option with value")
            << QStringList{"-platform", "xcb", "--all-notes"} << A::Run << QStringLiteral("all-notes");
        QTest::newRow("qt option with =") << QStringList{"--style=fusion"} << A::Run << QString();
        // An option that needs a value is refused when the line ends before one comes.
        QTest::newRow("qt option lacking its value") << QStringList{"-display"} << A::Invalid << QString();
        QTest::newRow("qt flag") << QStringList{"-reverse"} << A::Run << QString();
        QTest::newRow("qt flag given a value") << QStringList{"-reverse=1"} << A::Invalid << QString();
        // What follows --webEngineArgs is meant for the engine, so an option unknown to the app is
        // not refused there.
        QTest::newRow("engine's arguments pass") << QStringList{"--webEngineArgs", "--whatever"} << A::Run << QString();
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(commandline::Parsed::Action, action);
        QFETCH(QString, request);
        // parse expects the program name as the first element, as in the application's argument
        // list.
        args.prepend(QStringLiteral("veltrop"));
        const commandline::Parsed parsed = commandline::parse(args);
        QCOMPARE(parsed.action, action);
        // A request means something only when the program goes on to run, so it is not compared
        // for help, version or a refusal.
        if (action == commandline::Parsed::Action::Run)
            QCOMPARE(parsed.request, request);
        // A refusal names what it refused.
        QCOMPARE(parsed.error.isEmpty(), action != commandline::Parsed::Action::Invalid);
    }

    // What may hold the lock and socket: only a real folder of the user that
    // no one else can enter; an own folder left open is closed, as Qt does.
    void privateFolder_data()
    {
        using V = privatefolder::Verdict;
        // The setup word is "none", "link", "file", or "dir" followed by an octal mode. A
        // modeAfter of -2 leaves the mode unchecked.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("stranger"); // the folder is another user's
        QTest::addColumn<V>("before");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<int>("modeAfter");
        QTest::newRow("missing: made private") << "none" << false << V::Missing << true << 0700;
        QTest::newRow("own and private") << "dir0700" << false << V::Usable << true << 0700;
        // A folder of the user's own is repaired: 0777 is first reported as OpenToOthers, and
        // ensure then brings it down to 0700.
        QTest::newRow("own, open to all: closed") << "dir0777" << false << V::OpenToOthers << true << 0700;
        QTest::newRow("own, group may enter: closed") << "dir0750" << false << V::OpenToOthers << true << 0700;
        QTest::newRow("another user's") << "dir0700" << true << V::OtherOwner << false << 0700;
        // A folder of someone else is refused and left alone, so its mode is still 0777
        // afterwards.
        QTest::newRow("another user's, open") << "dir0777" << true << V::OtherOwner << false << 0777;
        // A link is refused even though it leads to a folder of the user's own. Its mode is
        // skipped because lstat would report that of the link itself.
        QTest::newRow("link to an own folder") << "link" << false << V::Link << false << -2;
        QTest::newRow("a file") << "file" << false << V::NotAFolder << false << 0600;
    }
    void privateFolder()
    {
        QFETCH(QString, setup);
        QFETCH(bool, stranger);
        QFETCH(privatefolder::Verdict, before);
        QFETCH(bool, usable);
        QFETCH(int, modeAfter);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run"));
        const QByteArray native = QFile::encodeName(path);
        if (setup.startsWith(QLatin1String("dir"))) {
            QVERIFY(QDir().mkdir(path));
            // Drops the three letters and reads the rest in base 8: "dir0750" gives 0750, which is
            // 488 in decimal. The explicit chmod is needed because the mode of a new folder
            // depends on the umask.
            QCOMPARE(::chmod(native.constData(), mode_t(setup.mid(3).toInt(nullptr, 8))), 0);
        } else if (setup == QLatin1String("link")) {
            QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("real"))));
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("real")), path));
        } else if (setup == QLatin1String("file")) {
            QVERIFY(writeFile(path, "x"));
            // Fixes the mode whatever the umask, so that it can be compared after the refusal.
            QCOMPARE(::chmod(native.constData(), 0600), 0);
        }
        // Another user's folder: really (as root), or seen as such by a user
        // the folder does not belong to.
        uid_t user = ::getuid();
        // As root the path really changes hands. Otherwise the folder stays ours and the checks
        // are told that the user is our uid plus one, which makes the owner a stranger just the
        // same.
        if (stranger) {
            if (isRoot())
                QCOMPARE(::lchown(native.constData(), kStranger, kStranger), 0);
            else
                user = ::getuid() + 1;
        }
        // The look has to come before ensure, which may create the folder or change its mode.
        QCOMPARE(privatefolder::check(path, user), before);
        QString why;
        QCOMPARE(privatefolder::ensure(path, user, &why), usable);
        // A reason must be given exactly when the folder can't be used.
        QCOMPARE(why.isEmpty(), usable);
        if (modeAfter != -2)
            QCOMPARE(modeOf(path), modeAfter);
        // A fresh look has to agree with the answer from ensure: usable after a yes, and still not
        // usable after a no.
        QCOMPARE(privatefolder::check(path, user) == privatefolder::Verdict::Usable, usable);
    }

    // With no XDG_RUNTIME_DIR and the usual fallback taken by someone else,
    // the lock and socket go to a private folder of the user's own, never to
    // the shared temporary folder.
    void runtimeFolderChoice_data()
    {
        // The first two columns describe what is found in the runtime variable and at the fallback
        // path; the third says which of the three places must win.
        QTest::addColumn<QString>("xdg");    // "", "good", "stranger's"
        QTest::addColumn<QString>("tmpRun"); // "none", "ours", "stranger's", "link"
        QTest::addColumn<QString>("chosen"); // "xdg", "tmp", "cache"
        QTest::newRow("unset: Qt's fallback") << ""
                                              << "none"
                                              << "tmp";
        QTest::newRow("unset: own fallback") << ""
                                             << "ours"
                                             << "tmp";
        // The link leads to a folder of the user's own, and is passed over all the same in favour
        // of the cache.
        QTest::newRow("unset, fallback a link") << ""
                                                << "link"
                                                << "cache";
        // Another user's folders can only be made by root (as CI runs).
        if (isRoot()) {
            QTest::newRow("runtime dir set") << "good"
                                             << "stranger's"
                                             << "xdg";
            QTest::newRow("unset, fallback squatted") << ""
                                                      << "stranger's"
                                                      << "cache";
            // With both usual places in other hands, only the cache is left.
            QTest::newRow("runtime dir someone else's") << "stranger's"
                                                        << "stranger's"
                                                        << "cache";
        }
    }
    void runtimeFolderChoice()
    {
        QFETCH(QString, xdg);
        QFETCH(QString, tmpRun);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        const QString tmp = dir.filePath(QStringLiteral("tmp"));
        const QString cache = dir.filePath(QStringLiteral("cache"));
        const QString runtime = dir.filePath(QStringLiteral("xdg-runtime"));
        QVERIFY(QDir().mkpath(tmp));
        const passwd *pw = ::getpwuid(::getuid());
        QVERIFY(pw);
        // Builds the name Qt falls back to without XDG_RUNTIME_DIR: "runtime-" and the login name,
        // inside the temporary folder.
        const QString tmpRunPath = tmp + QStringLiteral("/runtime-") + QFile::decodeName(pw->pw_name);
        // Gives the path itself away, without following a link, and tells whether that worked.
        const auto stranger = [](const QString &path) {
            return ::lchown(QFile::encodeName(path).constData(), kStranger, kStranger) == 0;
        };
        if (tmpRun != QLatin1String("none")) {
            if (tmpRun == QLatin1String("link")) {
                QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("elsewhere"))));
                QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), tmpRunPath));
            } else {
                QVERIFY(QDir().mkdir(tmpRunPath));
                if (tmpRun == QLatin1String("stranger's"))
                    QVERIFY(stranger(tmpRunPath));
            }
        }
        if (!xdg.isEmpty()) {
            QVERIFY(QDir().mkdir(runtime));
            // The runtime folder has to be closed to others to be accepted, and a plain mkdir
            // would leave its mode to the umask.
            QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
            if (xdg == QLatin1String("stranger's"))
                QVERIFY(stranger(runtime));
        }
        // Kept in the same order as the names further down, because the restoring loop pairs the
        // two by index. A null entry means the variable was not set.
        const QByteArray saved[] = {qgetenv("XDG_RUNTIME_DIR"), qgetenv("TMPDIR"), qgetenv("XDG_CACHE_HOME")};
        if (xdg.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        // QDir::tempPath follows TMPDIR, so the fallback is looked for inside this test's folder
        // and not in the real temporary folder.
        qputenv("TMPDIR", QFile::encodeName(tmp));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        QString why;
        // Called while the three variables are changed. They are put back before any comparison,
        // because a failing one returns from the function.
        const QString got = privatefolder::runtimeFolder(&why);
        const char *names[] = {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME"};
        for (int i = 0; i < 3; ++i) {
            if (saved[i].isNull())
                qunsetenv(names[i]);
            else
                qputenv(names[i], saved[i]);
        }
        // Nothing in the setup creates the cache folder, so when it is chosen the code has to make
        // the whole path down to Veltrop/run.
        const QString expected = chosen == QLatin1String("xdg")   ? runtime
                                 : chosen == QLatin1String("tmp") ? tmpRunPath
                                                                  : cache + QStringLiteral("/Veltrop/run");
        QCOMPARE(got, expected);
        // Whichever place wins must already be private, including the "ours" fallback, whose mode
        // was left to the umask.
        QCOMPARE(privatefolder::check(got, ::getuid()), privatefolder::Verdict::Usable);
        // Below the shared temporary folder, only the user's own runtime folder is an acceptable
        // answer.
        QVERIFY(!got.startsWith(tmp + QLatin1Char('/')) || got == tmpRunPath);
    }

    // A lock or socket another user planted in the folder is neither obeyed
    // nor handed a request; a connection from another user is not served.
    void instanceTrustsOnlyItsUser_data()
    {
        using D = SingleInstance::Delivery;
        // becomesInstance is the result of tryLock, and refused tells whether a refusal text is
        // set. delivery is compared only when both are false, because only then is a request sent.
        QTest::addColumn<QString>("plant");
        QTest::addColumn<bool>("becomesInstance");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<D>("delivery");
        QTest::newRow("nothing planted") << "none" << true << false << D::Unreachable;
        QTest::newRow("own stale lock") << "own lock" << true << false << D::Unreachable;
        QTest::newRow("own instance") << "own instance" << false << false << D::Delivered;
        QTest::newRow("own instance, caller seen as a stranger")
            << "instance expecting stranger" << false << false << D::NoAnswer;
        // Files of another user can only be planted by root (as CI runs).
        if (isRoot()) {
            QTest::newRow("stranger's lock") << "stranger lock" << false << true << D::Unreachable;
            // Here the launch itself turns the other side down, hence Refused. In the
            // stranger-caller row above it is the instance that does not serve, and the launch
            // merely gets no answer.
            QTest::newRow("stranger's socket file") << "stranger socket" << false << false << D::Refused;
            QTest::newRow("stranger listening behind own file") << "stranger listener" << false << false << D::Refused;
        }
    }
    void instanceTrustsOnlyItsUser()
    {
        QFETCH(QString, plant);
        QFETCH(bool, becomesInstance);
        QFETCH(bool, refused);
        QFETCH(SingleInstance::Delivery, delivery);
        QTemporaryDir runtime;
        // The probe, the primary and the launch share this key and folder, so they all work with
        // the same lock and socket paths.
        const QString key = QStringLiteral("folder:/data/a");
        // The probe never takes the lock; it supplies the two paths.
        SingleInstance probe(key, runtime.path());
        const QByteArray lock = QFile::encodeName(probe.lockPath());
        const QByteArray sock = QFile::encodeName(probe.serverName());
        std::unique_ptr<SingleInstance> primary;
        QProcess listener;
        int planted = -1;
        // A lock held by a live process (this one), so it is not taken as stale.
        QLockFile held(probe.lockPath());
        // The file follows QLockFile's layout of process id, program name and host name. The host
        // must be this machine for the id to be looked up, and 99999999 is beyond the highest
        // process id Linux hands out, so the lock counts as stale.
        if (plant == QLatin1String("own lock")) {
            // A crashed one's: its process is gone.
            QVERIFY(writeFile(probe.lockPath(), "99999999\nveltrop\n" + QSysInfo::machineHostName().toUtf8() + "\n"));
        } else if (plant == QLatin1String("stranger lock")) {
            // Taken first and given away afterwards, so the file is a valid lock of a live process
            // and only its owner is wrong.
            QVERIFY(held.tryLock(0));
            QCOMPARE(::lchown(lock.constData(), kStranger, kStranger), 0);
        } else if (plant == QLatin1String("stranger socket")) {
            // This process does the listening and only the file belongs to the stranger, so the
            // owner of the file alone must be enough for a refusal.
            planted = listenAt(probe.serverName());
            QVERIFY(planted >= 0);
            QCOMPARE(::lchown(sock.constData(), kStranger, kStranger), 0);
            // With the lock taken, the launch can't become the instance and has to try the socket.
            QVERIFY(held.tryLock(0));
        } else if (plant == QLatin1String("stranger listener")) {
            // The file is ours, but the process listening behind it is not.
            listener.setProgram(QCoreApplication::applicationFilePath());
            listener.setArguments({QStringLiteral("--listen-as-stranger"), probe.serverName()});
            listener.start();
            // The child prints its line once it is listening; going on earlier could find no
            // socket at all.
            QVERIFY(listener.waitForReadyRead(10000));
            QCOMPARE(listener.readLine().trimmed(), QByteArray("listening"));
            QVERIFY(held.tryLock(0));
        } else if (plant.contains(QLatin1String("instance"))) {
            primary = std::make_unique<SingleInstance>(key, runtime.path());
            QVERIFY(primary->claim());
            // The primary now expects a different user, so a launch from this very process looks
            // foreign to it. This needs no root.
            if (plant == QLatin1String("instance expecting stranger"))
                primary->setOwner(kStranger);
        }
        // The spy needs an object in any case. Without a primary it watches the probe, and its
        // count is then not compared.
        QSignalSpy received(primary ? primary.get() : &probe, &SingleInstance::requestReceived);

        SingleInstance launch(key, runtime.path());
        QCOMPARE(launch.tryLock(), becomesInstance);
        QCOMPARE(!launch.refusal().isEmpty(), refused);
        if (!becomesInstance && !refused) {
            // From another thread, as from another process: this one serves.
            auto sent =
                std::async(std::launch::async, [&launch] { return launch.send(QStringLiteral("new-note"), 1500); });
            // The worker thread blocks in send while this loop keeps handling events, which the
            // primary needs to answer. A wait of zero seconds only asks whether the result is
            // there.
            QTRY_VERIFY_WITH_TIMEOUT(sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 10000);
            // The future is ready by now, so get() returns at once.
            QCOMPARE(sent.get(), delivery);
            // Delivered means the instance got it; in every other case nobody did.
            if (primary)
                QTRY_COMPARE_WITH_TIMEOUT(received.size(), delivery == SingleInstance::Delivery::Delivered ? 1 : 0,
                                          2000);
        }
        if (plant == QLatin1String("stranger lock"))
            QCOMPARE(QFileInfo(probe.lockPath()).ownerId(), kStranger); // left as it was, not taken over
        if (planted >= 0)
            ::close(planted);
        // The child accepts connections in an endless loop and would not end by itself.
        if (listener.state() != QProcess::NotRunning) {
            listener.kill();
            listener.waitForFinished(5000);
        }
    }

    // Rescue files are found beside the notes and in the rescue folder,
    // told about once, and their notes come back without duplicates.
    void rescueFilesToldOnceAndBroughtBack()
    {
        QTemporaryDir dir;
        const QString notesFolder = dir.filePath(QStringLiteral("data"));
        const QString rescueFolder = dir.filePath(QStringLiteral("state"));
        const QString record = dir.filePath(QStringLiteral("state/rescues-announced"));
        QVERIFY(QDir().mkpath(notesFolder) && QDir().mkpath(rescueFolder));
        // kept is in the store from the start, lost appears in two rescue files, and lost2 in one.
        // Together they cover skipping, merging and plain adding.
        const Note kept(QUuid::createUuid(), QStringLiteral("Already here"), NoteColor::Default, 10, 10);
        const Note lost(QUuid::createUuid(), QStringLiteral("Typed before the disk filled"), NoteColor::Teal, 20, 30);
        const Note lost2(QUuid::createUuid(), QStringLiteral("Another"), NoteColor::Default, 20, 30);
        QVERIFY(writeFile(notesFolder + QStringLiteral("/notes.json.unsaved-20260101T100000Z"),
                          *notesfile::encode({kept, lost})));
        QVERIFY(writeFile(rescueFolder + QStringLiteral("/notes.json.unsaved-20260102T100000Z"),
                          *notesfile::encode({lost2})));
        // A damaged rescue file is still found and announced; only bringing it back fails.
        QVERIFY(writeFile(rescueFolder + QStringLiteral("/notes.json.unsaved-20260103T100000Z"), "{broken"));
        QVERIFY(writeFile(notesFolder + QStringLiteral("/notes.json"), *notesfile::encode({kept})));
        // The name says unreadable and not unsaved, so this file must not be taken for a rescue
        // file.
        QVERIFY(writeFile(notesFolder + QStringLiteral("/notes.json.unreadable-20260101T100000Z"), "x"));

        // The notes folder is passed twice on purpose: its file must be listed once, which makes
        // three files in total.
        const QStringList found = rescuenotice::findRescueFiles({notesFolder, rescueFolder, notesFolder});
        QCOMPARE(found.size(), 3);
        // The list runs by the time in the name across both folders, so the file of 1 January
        // comes first and that of 3 January last.
        QVERIFY(found.first().endsWith(QLatin1String("unsaved-20260101T100000Z")));
        QVERIFY(found.last().endsWith(QLatin1String("unsaved-20260103T100000Z")));

        // There is no record file yet, which must count as nothing announced.
        QCOMPARE(rescuenotice::unannounced(found, record), found);
        // Marks only the first of the three, so the other two have to remain.
        QVERIFY(rescuenotice::markAnnounced(found.mid(0, 1), record));
        QCOMPARE(rescuenotice::unannounced(found, record), found.mid(1));
        // The first file is passed again although it is already recorded, which must do no harm.
        QVERIFY(rescuenotice::markAnnounced(found, record));
        QCOMPARE(rescuenotice::unannounced(found, record), QStringList());
        // A later rescue file is told about in its turn.
        const QString later = rescueFolder + QStringLiteral("/notes.json.unsaved-20260104T100000Z");
        QVERIFY(writeFile(later, *notesfile::encode({lost})));
        // The finder returns canonical paths, so the expected path is resolved in the same way.
        QCOMPARE(rescuenotice::unannounced(rescuenotice::findRescueFiles({notesFolder, rescueFolder}), record),
                 QStringList{QFileInfo(later).canonicalFilePath()});

        NoteStore store(notesFolder + QStringLiteral("/notes.json"));
        QCOMPARE(store.notes().size(), 1);
        QStringList unreadable;
        // "lost" is in two files and comes back once; "kept" is there already.
        const QList<QUuid> added = rescuenotice::bringBack(found + QStringList{later}, store, &unreadable);
        // Of the four files, the first holds kept and lost, the second lost2, the third is broken
        // and the fourth holds lost again. Without the note already there and the repeat, two
        // remain.
        QCOMPARE(added.size(), 2);
        for (const QUuid &id : added)
            QVERIFY(store.note(id).has_value());
        // The file that can't be read is reported by its path, and the others are brought back
        // regardless.
        QCOMPARE(unreadable, QStringList{found.last()});
        QStringList contents;
        for (const Note &n : store.notes())
            contents << n.content;
        // Sorted so that the comparison does not depend on the order in which the store keeps its
        // notes.
        contents.sort();
        QCOMPARE(contents, (QStringList{QStringLiteral("Already here"), QStringLiteral("Another"),
                                        QStringLiteral("Typed before the disk filled")}));
        // More than the text has to survive: the note must come back with its colour.
        for (const Note &n : store.notes()) {
            if (n.content == lost.content)
                QCOMPARE(n.noteColor, NoteColor::Teal);
        }
        // Writes what is pending while the temporary folder still exists.
        store.flush();
    }

    // The notice shows once per rescue file, and "Bring Back" adds the notes.
    void rescueNoticeShowsOnce()
    {
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("record"));
        ShellFixture parts;
        AppShell &delegate = parts.shell;
        QCOMPARE(delegate.announceRescueFiles({dir.path()}, record), nullptr);
        // An empty list of notes is enough, because the notice depends on the file being there.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("notes.json.unsaved-20260101T100000Z")), "[]"));
        QWidget *box = delegate.announceRescueFiles({dir.path()}, record);
        QVERIFY(box);
        QVERIFY(box->isVisible());
        auto *message = qobject_cast<QMessageBox *>(box);
        QVERIFY(message);
        // The text must give the full path, so that the user can find the file.
        QVERIFY2(message->text().contains(dir.filePath(QStringLiteral("notes.json.unsaved-20260101T100000Z"))),
                 qPrintable(message->text()));
        box->close();
        // The file is still there and nothing was brought back, yet it has been announced, so no
        // second box may appear.
        QCOMPARE(delegate.announceRescueFiles({dir.path()}, record), nullptr);
    }

    void autostartCommand_data()
    {
        QTest::addColumn<bool>("onPath");     // a `veltrop` on the PATH ...
        QTest::addColumn<bool>("samebinary"); // ... that is this program
        QTest::addColumn<bool>("installedName");
        // Only in this row does the PATH lead to this very program, so the short name is good
        // enough; in the other two the full path has to be used.
        QTest::newRow("installed and on the PATH") << true << true << true;
        QTest::newRow("build tree, another on the PATH") << true << false << false;
        QTest::newRow("build tree, none on the PATH") << false << false << false;
    }
    void autostartCommand()
    {
        QFETCH(bool, onPath);
        QFETCH(bool, samebinary);
        QFETCH(bool, installedName);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("lib/veltrop/veltrop"));
        const QString other = dir.filePath(QStringLiteral("build/veltrop"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("lib/veltrop"))) && QDir().mkpath(dir.filePath("bin"))
                && QDir().mkpath(dir.filePath("build")));
        // A search of the PATH accepts only executable files, so both get the owner's execute bit.
        // They are never run.
        for (const QString &path : {program, other}) {
            QVERIFY(writeFile(path, "#!/bin/sh\n"));
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        // The entry on the PATH is a link, as after an installation, so the code has to compare
        // where it leads and not how it is written.
        if (onPath)
            QVERIFY(QFile::link(samebinary ? program : other, dir.filePath(QStringLiteral("bin/veltrop"))));
        // The first folder does not exist and must simply be skipped in the search.
        const QString path = QStringLiteral("/nonexistent:") + dir.filePath(QStringLiteral("bin"));
        const QString command = AppShell::autostartCommand(program, path);
        QCOMPARE(command, installedName ? QStringLiteral("veltrop") : program);
    }
};

int main(int argc, char *argv[])
{
    // Child role: listens on a socket whose file is the caller's own, as
    // another user (the process drops to nobody before it listens).
    if (argc >= 3 && qstrcmp(argv[1], "--listen-as-stranger") == 0) {
        const QByteArray path = argv[2];
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Binding while still the caller makes the socket file the caller's. The exit codes 3, 4
        // and 5 tell which step failed.
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            return 3;
        // The group goes first, because a process that has given up root may no longer change its
        // group.
        if (::setresgid(kStranger, kStranger, kStranger) != 0 || ::setresuid(kStranger, kStranger, kStranger) != 0)
            return 4;
        // Linux records the credentials that a connecting client can read at the time of listen(),
        // so the user must have been changed before this call.
        if (::listen(fd, 8) != 0)
            return 5;
        std::printf("listening\n");
        // stdout is a pipe here and buffered in blocks, so without the flush the parent would wait
        // in vain for the line.
        std::fflush(stdout);
        // Accepts each client and hangs up without a word, until the parent kills the process.
        for (;;) {
            const int client = ::accept(fd, nullptr, nullptr);
            if (client >= 0)
                ::close(client);
        }
    }
    // The application object comes before the test object and so outlives it, as the widgets in
    // these tests require.
    QApplication app(argc, argv);
    TestLifecycle test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Lifecycle.moc"
