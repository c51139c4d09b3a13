// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppShell.h"

#include "app/Autostart.h"
#include "app/FinalEdits.h"
#include "app/RescueNotice.h"
#include "models/NoteStore.h"
#include "platform/Icons.h"
#include "windows/HoverPoll.h"
#include "windows/NewNoteTyping.h"
#include "windows/NoteCycle.h"
#include "windows/NoteWindowController.h"
#include "windows/NoteWindows.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

#ifndef VELTROP_FEEDBACK_ADDRESS
#define VELTROP_FEEDBACK_ADDRESS "feedback@veltrop.app"
#endif

namespace {
constexpr int kStartBatch = 8;
} // namespace

AppShell::AppShell(QObject *parent)
    : QObject(parent)
    , m_noteCycle(std::make_unique<NoteCycle>())
{
}

AppShell::~AppShell()
{
    delete m_menu;
}

void AppShell::start()
{
    setupStatusItem();
    watchSaving(NoteStore::shared());
    setupKeyboardShortcuts();
    // A few windows at a time: the first notes are drawn while the rest are made.
    NoteWindows::shared().setOpenBatchSize(kStartBatch);
    NoteWindows::shared().openAllExistingNotes();
    // Notes are drawn natively first; the web engine comes once they show.
    NoteWindows::shared().liveEditors()->startWhenIdle();
    // Every note was closed: without a tray nothing at all would show.
    warnWhenNoTray(!NoteWindows::shared().isOpeningExistingNotes() && !NoteWindows::shared().hasVisibleWindow());
    NoteStore &store = NoteStore::shared();
    QStringList folders{NoteStore::rescueFolder()};
    if (!store.saveFilePath().isEmpty())
        folders.prepend(QFileInfo(store.saveFilePath()).absolutePath());
    announceRescueFiles(folders, rescuenotice::defaultRecordPath());
}

QWidget *AppShell::announceRescueFiles(const QStringList &folders, const QString &recordPath)
{
    const QStringList files = rescuenotice::unannounced(rescuenotice::findRescueFiles(folders), recordPath);
    if (files.isEmpty())
        return nullptr;
    // Once: marked as soon as it shows, whatever the user then does.
    if (!rescuenotice::markAnnounced(files, recordPath))
        std::fprintf(stderr, "Veltrop: could not note in %s that the rescue files were shown.\n",
                     qUtf8Printable(recordPath));
    for (const QString &file : files)
        std::fprintf(stderr, "Veltrop: notes from an earlier run were kept in %s.\n", qUtf8Printable(file));
    std::fflush(stderr);
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Veltrop"), rescuenotice::message(files),
                                QMessageBox::NoButton);
    QPushButton *bring = box->addButton(tr("Bring Back as Notes"), QMessageBox::AcceptRole);
    QPushButton *open = box->addButton(tr("Open Folder"), QMessageBox::ActionRole);
    box->addButton(QMessageBox::Close);
    box->setDefaultButton(bring);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    connect(box, &QMessageBox::buttonClicked, this, [this, box, bring, open, files](QAbstractButton *button) {
        if (button == bring) {
            QStringList unreadable;
            NoteStore &store = NoteStore::shared();
            NoteWindows &windows = NoteWindows::shared();
            for (const QUuid &id : rescuenotice::bringBack(files, store, &unreadable)) {
                if (const std::optional<Note> note = store.note(id))
                    windows.open(*note, std::nullopt);
            }
            if (!unreadable.isEmpty())
                announce(tr("These files could not be read:\n\n%1").arg(unreadable.join(QLatin1Char('\n'))));
        } else if (button == open) {
            const QString folder = QFileInfo(files.constFirst()).absolutePath();
            if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
                announce(tr("No file manager could open the folder. It is:\n\n%1").arg(folder));
        }
    });
    box->show();
    box->activateWindow();
    return box;
}

QString AppShell::noTrayMessage()
{
    return QStringLiteral("Veltrop: no system tray is available, so its menu can't be shown. "
                          "Start Veltrop again to open your newest note, "
                          "or use `veltrop --new-note`, `--search`, `--all-notes` or `--quit`, "
                          "or the actions of Veltrop in the desktop's application menu.");
}

void AppShell::warnWhenNoTray(bool nothingOpened)
{
    // A tray may come up a little after us at login: look again after a while.
    QTimer::singleShot(std::chrono::seconds(4), this, [this, nothingOpened] {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            std::fprintf(stderr, "%s\n", qPrintable(noTrayMessage()));
            std::fflush(stderr);
            // Started with every note closed: say it on screen.
            if (nothingOpened && !NoteWindows::shared().hasVisibleWindow())
                announce(noTrayMessage());
        }
    });
}

void AppShell::setupStatusItem()
{
    m_menu = new QMenu;
    auto add = [this](const QString &title, const QKeySequence &key, auto slot) {
        QAction *action = m_menu->addAction(title);
        if (!key.isEmpty()) {
            action->setShortcut(key);
            // The menu only shows the key; the shortcut filter does the work.
            action->setShortcutContext(Qt::WidgetShortcut);
        }
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // Only keys that do what the item does are shown: Ctrl+A selects text and
    // Ctrl+Q closes a note, so "All Notes" and "Quit Veltrop" show none.
    add(tr("New Note"), QKeySequence(Qt::CTRL | Qt::Key_N), &AppShell::newNote);
    add(tr("All Notes"), QKeySequence(), &AppShell::showAllNotes);
    m_menu->addSeparator();
    m_startAtLogin = m_menu->addAction(tr("Start at Login"));
    m_startAtLogin->setCheckable(true);
    m_startAtLogin->setChecked(autostart::isEnabled());
    connect(m_startAtLogin, &QAction::triggered, this, &AppShell::setStartAtLogin);
    // The entry may be removed behind our back: the mark shows the file as it is.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { m_startAtLogin->setChecked(autostart::isEnabled()); });
    add(tr("Send Feedback\u2026"), QKeySequence(), &AppShell::sendFeedback);
    // Notes left on a monitor that went, minimised or hidden: all back in sight.
    add(tr("Bring All Notes on Screen"), QKeySequence(), [] { NoteWindows::shared().bringAllOnScreen(); });
    m_menu->addSeparator();
    QAction *quit = m_menu->addAction(tr("Quit Veltrop"));
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &AppShell::quit, Qt::QueuedConnection);

    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setIcon(Icons::menuBarIcon());
    m_trayIcon->setToolTip(statusToolTip(QString()));
    m_trayIcon->setContextMenu(m_menu);
    // A left click opens the menu too, as on a menu bar item.
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    m_trayIcon->show();
}

void AppShell::setupKeyboardShortcuts()
{
    auto *filter = new ShortcutFilter([this](ShortcutAction action) { handleShortcut(action); }, this);
    // Filters installed later run first: the shortcuts are taken before the
    // keys of a new note's first moments are carried over to it.
    qApp->installEventFilter(NoteWindows::shared().newNoteTyping());
    qApp->installEventFilter(filter);
}

void AppShell::handleShortcut(ShortcutAction action)
{
    NoteWindows &manager = NoteWindows::shared();
    HoverPoll::shared().pollNow();
    switch (action) {
    case ShortcutAction::NewNote:
        newNote();
        break;
    case ShortcutAction::SearchAllNotes:
        openAllNotesSearch();
        break;
    case ShortcutAction::TogglePin:
        if (const auto active = manager.activeNoteID()) {
            if (NoteWindowController *controller = manager.controller(*active))
                controller->togglePin();
        }
        break;
    case ShortcutAction::CloseNote:
        if (const auto active = manager.activeNoteID())
            manager.close(*active);
        break;
    case ShortcutAction::NextNote:
    case ShortcutAction::PreviousNote:
        m_noteCycle->stepIn(manager, action == ShortcutAction::NextNote);
        break;
    case ShortcutAction::NoteControls:
        if (const auto focused = NoteCycle::noteWithKeyboard(manager)) {
            if (NoteWindowController *controller = manager.controller(*focused))
                controller->toggleControlsFocus();
        }
        break;
    case ShortcutAction::CloseKeyboardNote:
        if (const auto focused = NoteCycle::noteWithKeyboard(manager))
            manager.close(*focused);
        break;
    case ShortcutAction::None:
        break;
    }
}

void AppShell::newNote()
{
    const Note note = NoteStore::shared().createNote();
    NoteWindows::shared().openNewNote(note);
}

QString AppShell::autostartCommand(const QString &program, const QString &path)
{
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("veltrop"), path.split(QLatin1Char(':')));
    if (!installed.isEmpty() && QFileInfo(installed).canonicalFilePath() == QFileInfo(program).canonicalFilePath())
        return QStringLiteral("veltrop");
    return program;
}

void AppShell::setStartAtLogin(bool enabled)
{
    const QString command = autostartCommand(QCoreApplication::applicationFilePath(), qEnvironmentVariable("PATH"));
    const bool done = enabled && !QDir::isAbsolutePath(command)
                          ? autostart::writeEntry(autostart::installedDesktopEntry())
                          : autostart::setEnabled(enabled, command);
    if (!done)
        std::fprintf(stderr, "Veltrop: the login entry %s could not be %s.\n", qUtf8Printable(autostart::entryPath()),
                     enabled ? "written" : "removed");
    if (m_startAtLogin)
        m_startAtLogin->setChecked(autostart::isEnabled());
}

void AppShell::showAllNotes()
{
    // The all-notes panel, in the middle of the screen with its search
    // field ready; already shown, it comes forward. Notes minimised, hidden
    // by "show desktop" or left on another workspace come back with it.
    NoteWindows &manager = NoteWindows::shared();
    manager.bringBackHiddenNotes();
    if (AllNotesWindowController *panel = manager.allNotesController(); panel && panel->isVisible()) {
        panel->window()->raise();
        panel->window()->activateWindow();
        return;
    }
    manager.openAllNotesWithSearch(QUuid());
}

void AppShell::openAllNotesSearch()
{
    NoteWindows &manager = NoteWindows::shared();
    NoteStore &store = NoteStore::shared();
    QUuid source;
    if (const auto active = manager.activeNoteID())
        source = *active;
    else if (!store.notes().isEmpty())
        source = store.notes().first().id;
    else
        source = store.createNote().id;
    manager.openAllNotesWithSearch(source);
}

void AppShell::handleReopen()
{
    NoteWindows &manager = NoteWindows::shared();
    // Launched again: notes minimised or hidden by "show desktop" come back.
    manager.bringBackHiddenNotes();
    if (!manager.hasNoteInSight())
        manager.reopenMostRecentNote();
}

void AppShell::handleRequest(const QString &request)
{
    NoteWindows &manager = NoteWindows::shared();
    if (manager.isOpeningExistingNotes() && request != QLatin1String("quit")) {
        // Answered once the stored notes are open: a note it opens ends up
        // in front with the focus, not under the windows still to come.
        connect(
            &manager, &NoteWindows::existingNotesOpened, this, [this, request] { handleRequest(request); },
            Qt::SingleShotConnection);
        return;
    }
    if (request == QLatin1String("new-note"))
        newNote();
    else if (request == QLatin1String("search"))
        openAllNotesSearch();
    else if (request == QLatin1String("all-notes"))
        showAllNotes();
    else if (request == QLatin1String("quit"))
        // After this request's answer has gone out.
        QMetaObject::invokeMethod(this, &AppShell::quit, Qt::QueuedConnection);
    else
        handleReopen();
}

void AppShell::watchSaving(NoteStore &store)
{
    if (m_trayIcon)
        m_trayIcon->setToolTip(statusToolTip(store.saveFailure()));
    connect(&store, &NoteStore::saveFailureChanged, this, [this](const QString &reason) {
        if (m_trayIcon)
            m_trayIcon->setToolTip(statusToolTip(reason));
    });
    connect(&store, &NoteStore::announced, this, &AppShell::announce);
}

QString AppShell::statusToolTip(const QString &saveFailure)
{
    if (saveFailure.isEmpty())
        return QStringLiteral("Veltrop");
    return tr("Veltrop \u2014 notes not saved\n%1").arg(saveFailure);
}

void AppShell::announce(const QString &message)
{
    // Not modal: the notes stay usable; on top, as the notes are.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Veltrop"), message, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->show();
}

void AppShell::quit()
{
    NoteStore &store = NoteStore::shared();
    finaledits::collect(NoteWindows::shared().liveEditors()->pool(), store);
    const QString rescue = store.saveBeforeQuit();
    if (rescue.isEmpty() && store.hasUnsavedChanges()) {
        // Nowhere to put them: quitting now would lose them, so ask.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Veltrop"),
                        tr("Your latest changes could not be saved to %1, nor to a rescue file in %2.\n\n%3\n\n"
                           "Keep Veltrop open to copy them elsewhere, or quit and lose them.")
                            .arg(store.saveFilePath(), NoteStore::rescueFolder(), store.saveFailure()),
                        QMessageBox::NoButton);
        QPushButton *keep = box.addButton(tr("Keep Veltrop Open"), QMessageBox::RejectRole);
        box.addButton(tr("Quit Anyway"), QMessageBox::DestructiveRole);
        box.setDefaultButton(keep);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
        if (box.clickedButton() == keep)
            return;
    }
    NoteWindows::shared().windowMemory()->prepareToQuit();
    if (!rescue.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Veltrop"),
                        tr("Your notes could not be saved to %1.\n\nSo that nothing is lost, they were written to %2.")
                            .arg(store.saveFilePath(), rescue),
                        QMessageBox::Ok);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    }
    QCoreApplication::quit();
}

QString AppShell::feedbackAddress()
{
    const QString fromEnv = qEnvironmentVariable("VELTROP_FEEDBACK_ADDRESS").trimmed();
    return fromEnv.isEmpty() ? QStringLiteral(VELTROP_FEEDBACK_ADDRESS) : fromEnv;
}

QUrl AppShell::feedbackUrl(const QString &address)
{
    const QByteArray subject = QUrl::toPercentEncoding(QStringLiteral("Veltrop Feedback"));
    // The address goes in as a path, encoded by QUrl, so a setting can't add
    // query parameters of its own (a "?" or "&" in it stays in the address).
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    url.setQuery(QStringLiteral("subject=") + QString::fromLatin1(subject), QUrl::StrictMode);
    return url;
}

void AppShell::sendFeedback()
{
    const QString address = feedbackAddress();
    const QUrl url = feedbackUrl(address);
    if (url.isValid() && QDesktopServices::openUrl(url))
        return;
    announce(noMailMessage(address));
}

QString AppShell::noMailMessage(const QString &address)
{
    return tr("No mail program is set up to send the feedback. Please write to:\n\n%1").arg(address);
}
