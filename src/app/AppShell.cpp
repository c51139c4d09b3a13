// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppShell.h"

#include "app/Autostart.h"
#include "app/DesktopShortcuts.h"
#include "app/FinalEdits.h"
#include "app/RescueNotice.h"
#include "app/SettingsDialog.h"
#include "app/SingleInstance.h"
#include "models/NoteStore.h"
#include "platform/Icons.h"
#include "platform/WindowSystem.h"
#include "windows/HoverPoll.h"
#include "windows/NewNoteTyping.h"
#include "windows/NoteCycle.h"
#include "windows/NoteWindow.h"
#include "windows/NoteWindowController.h"
#include "windows/NoteWindows.h"
#include "windows/NotesHiding.h"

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

AppShell::AppShell(NoteStore &store, NoteWindows &windows, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_windows(windows)
    , m_noteCycle(std::make_unique<NoteCycle>())
{
}

AppShell::~AppShell()
{
    delete m_settingsDialog;
    delete m_menu;
}

void AppShell::setupDesktopShortcuts()
{
    m_settings = new AppSettings(AppSettings::defaultPath(), this);
    m_desktopShortcuts = new DesktopShortcuts(*m_settings, this);
    connect(m_desktopShortcuts, &DesktopShortcuts::activated, this, [this](DesktopAction action) {
        switch (action) {
        case DesktopAction::NewNote:
            newNote();
            break;
        case DesktopAction::SearchAllNotes:
            // From another program there is no note to stand beside: centred.
            m_windows.openAllNotesWithSearch(QUuid());
            break;
        case DesktopAction::ToggleNotes:
            toggleNotes();
            break;
        }
    });
    connect(m_desktopShortcuts, &DesktopShortcuts::statusChanged, this, [this] {
        const QString problems = m_desktopShortcuts->problemSummary();
        // Said once per change, not at every look at the tray.
        if (!problems.isEmpty() && problems != m_shortcutProblems)
            std::fprintf(stderr, "Veltrop: %s\n", qUtf8Printable(problems));
        m_shortcutProblems = problems;
        showStatus();
    });
    m_desktopShortcuts->start();

    // A note just made (empty, never edited) takes the colour of new notes
    // before its window shows it; a restored one keeps its own.
    connect(&m_store, &NoteStore::noteInserted, this, [this](int, const QUuid &id) {
        const NoteColor color = m_settings->newNoteColor();
        const std::optional<Note> note = m_store.note(id);
        if (color != NoteColor::Default && note && note->content.isEmpty() && note->noteColor == NoteColor::Default
            && note->updatedAt - note->createdAt < 1.0)
            m_store.update(id, color);
    });
    // Every note window as Settings ask, when it shows and when they change.
    qApp->installEventFilter(this);
    connect(m_settings, &AppSettings::windowPlacesChanged, this, [this] {
        for (const QUuid &id : m_windows.openNoteIDs()) {
            if (NoteWindowController *c = m_windows.controller(id); c && c->window())
                applyWindowPlaces(c->window());
        }
    });
}

void AppShell::applyWindowPlaces(QWidget *window)
{
    if (window->isVisible())
        windowsystem::setTaskbarAndWorkspaces(window->winId(), m_settings->skipTaskbar(), m_settings->allWorkspaces());
}

bool AppShell::eventFilter(QObject *watched, QEvent *event)
{
    // Shown: mapped once the event loop runs, when the window manager takes requests about it.
    if (event->type() == QEvent::Show && qobject_cast<NoteWindow *>(watched)) {
        QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(static_cast<QWidget *>(watched))] {
            if (window)
                applyWindowPlaces(window);
        });
    }
    return QObject::eventFilter(watched, event);
}

void AppShell::openSettings()
{
    if (!m_settingsDialog) {
        auto state = [this](DesktopAction action) {
            return ShortcutState{m_desktopShortcuts->problem(action), m_desktopShortcuts->granted(action)};
        };
        m_settingsDialog = new SettingsDialog(*m_settings, state);
        m_settingsDialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_desktopShortcuts, &DesktopShortcuts::statusChanged, m_settingsDialog,
                &SettingsDialog::showShortcutStates);
        connect(m_settingsDialog, &SettingsDialog::startAtLoginToggled, this, &AppShell::setStartAtLogin);
        connect(m_settingsDialog, &SettingsDialog::recordingChanged, m_desktopShortcuts,
                &DesktopShortcuts::setSuspended);
        connect(m_settingsDialog, &QObject::destroyed, m_desktopShortcuts,
                [shortcuts = m_desktopShortcuts] { shortcuts->setSuspended(false); });
    }
    m_settingsDialog->setStartAtLogin(autostart::isEnabled());
    m_settingsDialog->show();
    m_settingsDialog->raise();
    m_settingsDialog->activateWindow();
}

void AppShell::toggleNotes()
{
    if (!m_hider)
        m_hider = std::make_unique<NotesHider>(m_windows);
    m_hider->toggle();
}

void AppShell::start()
{
    setupStatusItem();
    watchSaving(m_store);
    setupKeyboardShortcuts();
    setupDesktopShortcuts();
    // A few windows at a time: the first notes are drawn while the rest are made.
    m_windows.setOpenBatchSize(kStartBatch);
    m_windows.openAllExistingNotes();
    // Notes are drawn natively first; the web engine comes once they show.
    m_windows.liveEditors()->startWhenIdle();
    // Every note was closed: without a tray nothing at all would show.
    warnWhenNoTray(!m_windows.isOpeningExistingNotes() && !m_windows.hasVisibleWindow());
    QStringList folders{NoteStore::rescueFolder()};
    if (!m_store.saveFilePath().isEmpty())
        folders.prepend(QFileInfo(m_store.saveFilePath()).absolutePath());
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
            for (const QUuid &id : rescuenotice::bringBack(files, m_store, &unreadable)) {
                if (const std::optional<Note> note = m_store.note(id))
                    m_windows.open(*note, std::nullopt);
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
    return QStringLiteral(
        "Veltrop: no system tray is available, so its menu can't be shown. "
        "Start Veltrop again to open your newest note, "
        "or use `veltrop --new-note`, `--search`, `--all-notes`, `--toggle-notes`, `--settings` or `--quit`, "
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
            if (nothingOpened && !m_windows.hasVisibleWindow())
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
    add(tr("Settings\u2026"), QKeySequence(), &AppShell::openSettings);
    add(tr("Send Feedback\u2026"), QKeySequence(), &AppShell::sendFeedback);
    m_menu->addSeparator();
    QAction *hideNotes = add(tr("Hide Notes"), QKeySequence(), &AppShell::toggleNotes);
    connect(m_menu, &QMenu::aboutToShow, this, [this, hideNotes] {
        const bool show = m_hider && m_hider->wouldShow();
        hideNotes->setText(show ? tr("Show Notes") : tr("Hide Notes"));
    });
    // Notes left on a monitor that went, minimised or hidden: all back in sight.
    add(tr("Bring All Notes on Screen"), QKeySequence(), [this] { m_windows.bringAllOnScreen(); });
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
    qApp->installEventFilter(m_windows.newNoteTyping());
    qApp->installEventFilter(filter);
}

void AppShell::handleShortcut(ShortcutAction action)
{
    m_windows.hoverPoll().pollNow();
    switch (action) {
    case ShortcutAction::NewNote:
        newNote();
        break;
    case ShortcutAction::SearchAllNotes:
        openAllNotesSearch();
        break;
    case ShortcutAction::TogglePin:
        if (const auto active = m_windows.activeNoteID()) {
            if (NoteWindowController *controller = m_windows.controller(*active))
                controller->togglePin();
        }
        break;
    case ShortcutAction::CloseNote:
        if (const auto active = m_windows.activeNoteID())
            m_windows.close(*active);
        break;
    case ShortcutAction::NextNote:
    case ShortcutAction::PreviousNote:
        m_noteCycle->stepIn(m_windows, action == ShortcutAction::NextNote);
        break;
    case ShortcutAction::NoteControls:
        if (const auto focused = NoteCycle::noteWithKeyboard(m_windows)) {
            if (NoteWindowController *controller = m_windows.controller(*focused))
                controller->toggleControlsFocus();
        }
        break;
    case ShortcutAction::CloseKeyboardNote:
        if (const auto focused = NoteCycle::noteWithKeyboard(m_windows))
            m_windows.close(*focused);
        break;
    case ShortcutAction::None:
        break;
    }
}

void AppShell::newNote()
{
    const Note note = m_store.createNote();
    m_windows.openNewNote(note);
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
    if (m_settingsDialog)
        m_settingsDialog->setStartAtLogin(autostart::isEnabled());
}

void AppShell::showAllNotes()
{
    // The all-notes panel, in the middle of the screen with its search
    // field ready; already shown, it comes forward. Notes minimised, hidden
    // by "show desktop" or left on another workspace come back with it.
    m_windows.bringBackHiddenNotes();
    if (AllNotesWindowController *panel = m_windows.allNotesController(); panel && panel->isVisible()) {
        panel->window()->raise();
        panel->window()->activateWindow();
        return;
    }
    m_windows.openAllNotesWithSearch(QUuid());
}

void AppShell::openAllNotesSearch()
{
    QUuid source;
    if (const auto active = m_windows.activeNoteID())
        source = *active;
    else if (!m_store.notes().isEmpty())
        source = m_store.notes().first().id;
    else
        source = m_store.createNote().id;
    m_windows.openAllNotesWithSearch(source);
}

void AppShell::handleReopen()
{
    // Launched again: notes minimised or hidden by "show desktop" come back.
    m_windows.bringBackHiddenNotes();
    if (!m_windows.hasNoteInSight())
        m_windows.reopenMostRecentNote();
}

void AppShell::handleRequest(const QString &request)
{
    if (m_windows.isOpeningExistingNotes() && request != QLatin1String("quit")) {
        // Answered once the stored notes are open: a note it opens ends up
        // in front with the focus, not under the windows still to come.
        connect(
            &m_windows, &NoteWindows::existingNotesOpened, this, [this, request] { handleRequest(request); },
            Qt::SingleShotConnection);
        return;
    }
    if (request == QLatin1String("new-note"))
        newNote();
    else if (request == QLatin1String("search"))
        openAllNotesSearch();
    else if (request == QLatin1String("all-notes"))
        showAllNotes();
    else if (request == QLatin1String(SingleInstance::kToggleNotes))
        toggleNotes();
    else if (request == QLatin1String(SingleInstance::kSettings))
        openSettings();
    else if (request == QLatin1String("quit"))
        // After this request's answer has gone out.
        QMetaObject::invokeMethod(this, &AppShell::quit, Qt::QueuedConnection);
    else
        handleReopen();
}

void AppShell::showStatus()
{
    if (!m_trayIcon)
        return;
    QString tip = statusToolTip(m_saveFailure);
    if (!m_shortcutProblems.isEmpty())
        tip += QLatin1Char('\n') + m_shortcutProblems;
    m_trayIcon->setToolTip(tip);
}

void AppShell::watchSaving(NoteStore &store)
{
    m_saveFailure = store.saveFailure();
    showStatus();
    connect(&store, &NoteStore::saveFailureChanged, this, [this](const QString &reason) {
        m_saveFailure = reason;
        showStatus();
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
    finaledits::collect(m_windows.liveEditors()->pool(), m_store);
    const QString rescue = m_store.saveBeforeQuit();
    if (rescue.isEmpty() && m_store.hasUnsavedChanges()) {
        // Nowhere to put them: quitting now would lose them, so ask.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Veltrop"),
                        tr("Your latest changes could not be saved to %1, nor to a rescue file in %2.\n\n%3\n\n"
                           "Keep Veltrop open to copy them elsewhere, or quit and lose them.")
                            .arg(m_store.saveFilePath(), NoteStore::rescueFolder(), m_store.saveFailure()),
                        QMessageBox::NoButton);
        QPushButton *keep = box.addButton(tr("Keep Veltrop Open"), QMessageBox::RejectRole);
        box.addButton(tr("Quit Anyway"), QMessageBox::DestructiveRole);
        box.setDefaultButton(keep);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
        if (box.clickedButton() == keep)
            return;
    }
    m_windows.windowMemory()->prepareToQuit();
    if (!rescue.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Veltrop"),
                        tr("Your notes could not be saved to %1.\n\nSo that nothing is lost, they were written to %2.")
                            .arg(m_store.saveFilePath(), rescue),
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
