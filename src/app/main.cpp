#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "editor/WebEngineEditorPage.h"
#include "models/NoteStore.h"
#include "models/SaveOnExit.h"
#include "platform/Appearance.h"

#include <QApplication>
#include <QFileInfo>
#include <QSessionManager>

#include <cstdio>
#include <cstring>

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
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrop"));
    QApplication::setApplicationVersion(QStringLiteral(VELTROP_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("veltrop"));
    // Closing the last note leaves the app in the tray.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList args = QApplication::arguments();
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::printf("Usage: veltrop [--new-note | --search]\n"
                    "  --new-note  create a note in the running Veltrop (or start it)\n"
                    "  --search    open the all-notes search in the running Veltrop\n");
        return 0;
    }
    const QString request = startup::requestFromArguments(args);

    // One instance per data folder: a second launch hands over and leaves.
    const QString notesPath = NoteStore::defaultSaveFilePath();
    SingleInstance instance(notesPath.isEmpty() ? QStringLiteral("no-data-folder") : QFileInfo(notesPath).absolutePath(),
                            SingleInstance::defaultRuntimeDir());
    if (!instance.claim()) {
        const bool delivered = instance.sendToPrimary(request.isEmpty() ? QString::fromLatin1(SingleInstance::kReopen)
                                                                        : request);
        if (!delivered)
            std::fprintf(stderr, "Veltrop is already running but did not answer.\n");
        return delivered ? 0 : 1;
    }

    applyDarkAppearance(app);
    NoteStore &store = NoteStore::shared();
    SaveOnExit saveOnExit(&store);
    // Logging out: write what is pending before the session manager kills us.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &store, [&store](QSessionManager &) { store.flush(); },
                     Qt::DirectConnection);

    AppDelegate delegate;
    QObject::connect(&instance, &SingleInstance::requestReceived, &delegate, &AppDelegate::handleRequest);
    delegate.applicationDidFinishLaunching();
    if (!request.isEmpty())
        delegate.handleRequest(request);
    return QApplication::exec();
}
