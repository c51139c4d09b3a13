// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"
#include "app/NotesFolderGuard.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "editor/WebEngineEditorPage.h"
#include "models/NoteStore.h"
#include "models/NotesFileWatcher.h"
#include "models/SaveOnExit.h"
#include "platform/Appearance.h"
#include "views/HelpKeeper.h"
#include "windows/WindowManager.h"
#include "windows/WindowStates.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSessionManager>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// True once nothing listens on the instance's socket any more: the running
// instance has ended (it writes everything before it stops listening).
bool waitUntilGone(const QString &serverName, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket probe;
        probe.connectToServer(serverName);
        if (!probe.waitForConnected(250))
            return true;
        probe.abort();
        QThread::msleep(50);
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before anything needs a display, so it works over ssh and in scripts.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Veltrop %s\n", VELTROP_VERSION);
            return 0;
        }
    }
    startup::preferXcbUnderWayland();
    WebEngineEditorPage::prepareEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrop"));
    QApplication::setApplicationVersion(QStringLiteral(VELTROP_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("veltrop"));
    // Closing the last note leaves the app in the tray.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList args = QApplication::arguments();
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::printf("Usage: veltrop [--new-note | --search | --all-notes | --quit]\n"
                    "Starts Veltrop, or hands the request to the Veltrop already running.\n"
                    "  --new-note   create a note and show it\n"
                    "  --search     open the all-notes panel with its search field\n"
                    "  --all-notes  bring the newest note forward (the tray's \"All Notes\")\n"
                    "  --quit       save everything and quit the running Veltrop\n"
                    "  --version    print the version\n"
                    "  --help       show this text\n");
        return 0;
    }
    const QString request = startup::requestFromArguments(args);
    const bool quitting = request == QLatin1String(SingleInstance::kQuit);

    // One instance per notes folder: a second launch hands over and leaves.
    const QString notesPath = NoteStore::defaultSaveFilePath();
    const NotesFolderGuard folderGuard(notesPath);
    const bool folderTaken = folderGuard.state() == NotesFolderGuard::State::Taken;
    QString instanceKey = folderGuard.key();
    if (instanceKey.isEmpty())
        instanceKey = notesPath.isEmpty() ? QStringLiteral("no-data-folder") : QFileInfo(notesPath).absolutePath();
    SingleInstance instance(instanceKey, SingleInstance::defaultRuntimeDir());
    if (folderTaken || !instance.claim()) {
        const bool delivered =
            instance.sendToPrimary(request.isEmpty() ? QString::fromLatin1(SingleInstance::kReopen) : request);
        if (!delivered && folderTaken)
            std::fprintf(stderr,
                         "Veltrop is already running with the notes in %s, but could not be reached "
                         "(it may run in another session). Quit it before starting another.\n",
                         qUtf8Printable(folderGuard.folder()));
        else if (!delivered)
            std::fprintf(stderr, "Veltrop is already running but did not answer.\n");
        // Done once the running instance has written everything and gone.
        if (delivered && quitting && !waitUntilGone(instance.serverName(), 15000)) {
            std::fprintf(stderr, "Veltrop was asked to quit but is still running.\n");
            return 1;
        }
        return delivered ? 0 : 1;
    }
    if (quitting) {
        std::fprintf(stderr, "Veltrop is not running.\n");
        return 0;
    }

    applyDarkAppearance(app);
    // Help texts stay up when an editor page takes the keyboard on its own.
    HelpKeeper::install();
    NoteStore &store = NoteStore::shared();
    SaveOnExit saveOnExit(&store);
    NotesFileWatcher watcher(&store);
    // Logging out: write what is pending before the session manager kills us.
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &store, [&store](QSessionManager &) { store.flush(); },
        Qt::DirectConnection);

    // This machine's window places, apart from the notes.
    WindowStateStore windowStates(WindowStateStore::defaultFilePath());
    WindowManager::shared().setWindowStates(&windowStates);
    // A window place that cannot be saved is shown as notes that cannot be.
    QObject::connect(
        &windowStates, &WindowStateStore::saveFailureChanged, &store,
        [&store, &windowStates](const QString &reason) { store.setSideFileFailure(windowStates.filePath(), reason); });
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &windowStates,
        [&windowStates](QSessionManager &) { windowStates.flush(); }, Qt::DirectConnection);

    // At quit the note windows stay up until the process ends: taking each
    // down costs a round trip to the X server (and the shared memory its
    // pixels go through), and the server drops them all at once when the
    // process goes. Lent editor pages go back, so the web
    // engine is still released in order.
    WindowManager &windows = WindowManager::shared();
    QObject::disconnect(&app, &QCoreApplication::aboutToQuit, &windows, &WindowManager::closeAll);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &windows, &WindowManager::returnLentPages);

    AppDelegate delegate;
    QObject::connect(&instance, &SingleInstance::requestReceived, &delegate, &AppDelegate::handleRequest);
    delegate.applicationDidFinishLaunching();
    if (!request.isEmpty())
        delegate.handleRequest(request);
    const int code = QApplication::exec();

    // Everything is on disk by now (aboutToQuit wrote the notes and the
    // window places); written again in case something changed since, then
    // the process ends without taking every window and widget down.
    store.saveBeforeQuit();
    windowStates.flush();
    instance.release();
    std::fflush(nullptr);
    std::_Exit(code);
}
