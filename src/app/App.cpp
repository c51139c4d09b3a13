// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/App.h"

#include "app/FinalEdits.h"
#include "app/NotesFolderGuard.h"
#include "app/SingleInstance.h"

#include <QApplication>
#include <QSessionManager>

App::App(NotesFolderGuard &folderGuard, SingleInstance &instance)
    : m_store(NoteStore::defaultSaveFilePath())
    , m_saveOnExit(&m_store)
    , m_watcher(&m_store)
    , m_windowStates(WindowStateStore::defaultFilePath())
    , m_hoverPoll(m_stacking)
    , m_windows(&m_store, NoteWindowServices{m_stacking, m_hoverPoll, m_clickSound, m_searchIndex})
    , m_shell(m_store, m_windows)
{
    if (!m_store.saveFilePath().isEmpty())
        m_store.useVersionsFile(NoteStore::rescueFolder() + QStringLiteral("/versions.json"));
    auto *app = qApp;
    // Logging out: write what is pending before the session manager kills us.
    QObject::connect(
        app, &QGuiApplication::commitDataRequest, &m_store, [this](QSessionManager &) { m_store.flush(); },
        Qt::DirectConnection);

    m_windows.windowMemory()->setStore(&m_windowStates);
    // A window place that cannot be saved is shown as notes that cannot be.
    QObject::connect(&m_windowStates, &WindowStateStore::saveFailureChanged, &m_store,
                     [this](const QString &reason) { m_store.setSideFileFailure(m_windowStates.filePath(), reason); });
    QObject::connect(
        app, &QGuiApplication::commitDataRequest, &m_windowStates,
        [this](QSessionManager &) { m_windowStates.flush(); }, Qt::DirectConnection);

    // At quit the note windows stay up until the process ends: taking each
    // down costs a round trip to the X server (and the shared memory its
    // pixels go through), and the server drops them all at once when the
    // process goes. Lent editor pages go back, so the web
    // engine is still released in order.
    QObject::connect(app, &QCoreApplication::aboutToQuit, m_windows.liveEditors(), &LiveEditors::returnLentPages);

    // A notes folder deleted and made again while we run is held again, by
    // the next save (which makes it) or the next launch that reaches us.
    QObject::connect(&m_store, &NoteStore::saved, app, [&folderGuard] { folderGuard.follow(); });
    QObject::connect(&instance, &SingleInstance::requestReceived, app, [&folderGuard] { folderGuard.follow(); });

    // SIGTERM and the like: what was typed just before reaches the store first.
    m_saveOnExit.setBeforeSaving([this] { finaledits::collect(m_windows.liveEditors()->pool(), m_store); });

    QObject::connect(&instance, &SingleInstance::requestReceived, &m_shell, &AppShell::handleRequest);
}

void App::start(const QString &request)
{
    m_shell.start();
    // Started by --toggle-notes: nothing was hidden, so the notes just show.
    if (!request.isEmpty() && request != QLatin1String(SingleInstance::kToggleNotes))
        m_shell.handleRequest(request);
}
