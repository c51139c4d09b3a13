// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppShell.h"
#include "app/CommandLine.h"
#include "app/FinalEdits.h"
#include "app/NotesFolderGuard.h"
#include "app/PrivateFolder.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "editor/WebEngineEditorPage.h"
#include "models/NoteStore.h"
#include "models/NotesFileWatcher.h"
#include "models/SaveOnExit.h"
#include "platform/Appearance.h"
#include "views/HelpKeeper.h"
#include "windows/NoteWindows.h"
#include "windows/WindowStates.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSessionManager>
#include <QSignalBlocker>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

// True once nothing listens on the instance's socket any more: the running
// instance has ended (it writes everything before it stops listening).
bool waitUntilGone(const SingleInstance &instance, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!instance.primaryListening())
            return true;
        QThread::msleep(50);
    }
    return false;
}

void say(const QString &text)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    std::fflush(stderr);
}

// A launch that is not the instance: hands its request over and says why
// when it could not.
int handOver(SingleInstance &instance, const NotesFolderGuard &folderGuard, const QString &request)
{
    const bool quitting = request == QLatin1String(SingleInstance::kQuit);
    const qint64 holder = instance.lockHolder();
    const SingleInstance::Delivery delivery =
        instance.send(request.isEmpty() ? QString::fromLatin1(SingleInstance::kReopen) : request);
    switch (delivery) {
    case SingleInstance::Delivery::Delivered:
        // Done once the running instance has written everything and gone.
        if (quitting && !waitUntilGone(instance, 15000)) {
            say(QStringLiteral("Veltrop was asked to quit but is still running."));
            return 1;
        }
        return 0;
    case SingleInstance::Delivery::NoAnswer:
        say(QStringLiteral("Veltrop is already running%1 but does not answer; it may be busy or stuck. "
                           "If it stays so, end it%2 and start Veltrop again.")
                .arg(holder > 0 ? QStringLiteral(" (process %1)").arg(holder) : QString(),
                     holder > 0 ? QStringLiteral(" (kill %1)").arg(holder) : QString()));
        return 1;
    case SingleInstance::Delivery::Refused:
        say(QStringLiteral("Veltrop: %1 belongs to another user; nothing was sent to it.").arg(instance.serverName()));
        return 1;
    case SingleInstance::Delivery::Unreachable:
        break;
    }
    if (folderGuard.state() == NotesFolderGuard::State::Taken && holder <= 0)
        // Our lock is free, yet the folder is held: a copy that uses another
        // runtime folder, i.e. another login session.
        say(QStringLiteral("Veltrop is already running with the notes in %1 in another session, "
                           "where it cannot be reached. Quit it there before starting another.")
                .arg(folderGuard.folder()));
    else
        say(QStringLiteral("Veltrop is already running%1 but does not listen for requests; "
                           "end it and start Veltrop again.")
                .arg(holder > 0 ? QStringLiteral(" (process %1)").arg(holder) : QString()));
    return 1;
}

// What the lost-display path below writes; set while the app runs.
NoteStore *g_store = nullptr;
WindowStateStore *g_windowStates = nullptr;

// The display connection can break without a signal (the X server ends with
// the session); Qt's xcb plugin then calls exit(1) from the event loop,
// which runs this. The objects are still there (exit() unwinds nothing), so
// the pending notes are written, quietly: nothing may reach for the display.
void saveWhenExitCalled()
{
    if (g_store) {
        const QSignalBlocker quiet(g_store);
        g_store->saveBeforeQuit();
    }
    if (g_windowStates) {
        const QSignalBlocker quiet(g_windowStates);
        g_windowStates->flush();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Read before anything needs a display, so it works over ssh and in scripts.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const commandline::Parsed parsed = commandline::parse(arguments);
    switch (parsed.action) {
    case commandline::Parsed::Action::Help:
        std::printf("%s", qUtf8Printable(commandline::usage()));
        return 0;
    case commandline::Parsed::Action::Version:
        std::printf("Veltrop %s\n", VELTROP_VERSION);
        return 0;
    case commandline::Parsed::Action::Invalid:
        say(parsed.error);
        say(commandline::usageLine());
        return 2;
    case commandline::Parsed::Action::Run:
        break;
    }
    const QString request = parsed.request;
    const bool quitting = request == QLatin1String(SingleInstance::kQuit);

    // One instance per notes folder: a second launch hands over and leaves.
    // Decided before the application object, which needs a display.
    const QString notesPath = NoteStore::defaultSaveFilePath();
    NotesFolderGuard folderGuard(notesPath);
    const bool folderTaken = folderGuard.state() == NotesFolderGuard::State::Taken;
    QString instanceKey = folderGuard.key();
    if (instanceKey.isEmpty())
        instanceKey = notesPath.isEmpty() ? QStringLiteral("no-data-folder") : QFileInfo(notesPath).absolutePath();
    QString why;
    const QString runtimeDir = privatefolder::runtimeFolder(&why);
    if (runtimeDir.isEmpty()) {
        say(QStringLiteral("Veltrop: no private folder for its lock and socket (%1). "
                           "Set XDG_RUNTIME_DIR to a folder of yours with mode 0700.")
                .arg(why));
        return 1;
    }
    SingleInstance instance(instanceKey, runtimeDir);
    const bool locked = !folderTaken && instance.tryLock();
    if (!instance.refusal().isEmpty()) {
        say(QStringLiteral("Veltrop: %1; not starting.").arg(instance.refusal()));
        return 1;
    }
    if (!locked)
        return handOver(instance, folderGuard, request);
    if (quitting) {
        say(QStringLiteral("Veltrop is not running."));
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        say(QStringLiteral("Veltrop needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set."));
        return 1;
    }

    startup::preferXcbUnderWayland();
    WebEngineEditorPage::prepareEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrop"));
    QApplication::setApplicationVersion(QStringLiteral(VELTROP_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("veltrop"));
    // Closing the last note leaves the app in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    instance.listen();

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
    NoteWindows::shared().windowMemory()->setStore(&windowStates);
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
    NoteWindows &windows = NoteWindows::shared();
    QObject::disconnect(&app, &QCoreApplication::aboutToQuit, &windows, &NoteWindows::closeAll);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, windows.liveEditors(), &LiveEditors::returnLentPages);

    // A notes folder deleted and made again while we run is held again, by
    // the next save (which makes it) or the next launch that reaches us.
    QObject::connect(&store, &NoteStore::saved, &app, [&folderGuard] { folderGuard.follow(); });
    QObject::connect(&instance, &SingleInstance::requestReceived, &app, [&folderGuard] { folderGuard.follow(); });

    g_store = &store;
    g_windowStates = &windowStates;
    std::atexit(saveWhenExitCalled);

    // SIGTERM and the like: what was typed just before reaches the store first.
    saveOnExit.setBeforeSaving([&store] { finaledits::collect(NoteWindows::shared().liveEditors()->pool(), store); });

    AppShell shell;
    QObject::connect(&instance, &SingleInstance::requestReceived, &shell, &AppShell::handleRequest);
    shell.start();
    // Started by --toggle-notes: nothing was hidden, so the notes just show.
    if (!request.isEmpty() && request != QLatin1String(SingleInstance::kToggleNotes))
        shell.handleRequest(request);
    const int code = QApplication::exec();

    // Everything is on disk by now (aboutToQuit wrote the notes and the
    // window places); written again in case something changed since, then
    // the process ends without taking every window and widget down.
    store.saveBeforeQuit();
    windowStates.flush();
    g_store = nullptr;
    g_windowStates = nullptr;
    instance.release();
    std::fflush(nullptr);
    std::_Exit(code);
}
