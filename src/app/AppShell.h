// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Shortcuts.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class NoteCycle;
class QAction;
class QWidget;
class NoteStore;
class NoteWindows;
class QMenu;
class QSystemTrayIcon;
class NotesHider;
class AppSettings;
class DesktopShortcuts;
class SettingsDialog;

// The application's shell: the tray icon with its menu, the shortcuts, and
// the answers to "new note", "all notes", "feedback" and "opened again".
class AppShell : public QObject
{
    Q_OBJECT
public:
    AppShell(NoteStore &store, NoteWindows &windows, QObject *parent = nullptr);
    ~AppShell() override;

    void start();

    void newNote();
    void showAllNotes();
    void sendFeedback();
    void openAllNotesSearch();
    // Hides every note, or shows those it hid again in their stacking order
    // (tray "Hide Notes" / "Show Notes", `veltrop --toggle-notes`).
    void toggleNotes();
    // The Settings window (tray "Settings…", `veltrop --settings`); one at a time.
    void openSettings();
    // Writes what is pending and ends the app (tray "Quit Veltrop", `veltrop --quit`);
    // says where the notes went when the notes file could not take them.
    void quit();
    // The tray's "Start at Login": writes or removes the autostart entry.
    void setStartAtLogin(bool enabled);
    // The app was launched again while running.
    void handleReopen();
    void handleShortcut(ShortcutAction action);
    // A request from a second launch (see SingleInstance).
    void handleRequest(const QString &request);
    // Tells the user something once, in a small window of its own.
    void announce(const QString &message);
    // The tray icon's tooltip: the name, and why notes are not saved if so.
    static QString statusToolTip(const QString &saveFailure);
    // Shows the store's saving troubles in the tray tooltip, and its announcements.
    void watchSaving(NoteStore &store);

    QMenu *menu() const { return m_menu; }
    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }
    // Builds the tray icon and its menu (done by start).
    void setupStatusItem();

    // The feedback link: mailto:, the address, ?subject= and the encoded subject.
    static QUrl feedbackUrl(const QString &address);
    // The configured address; VELTROP_FEEDBACK_ADDRESS in the environment wins.
    static QString feedbackAddress();

    // Said once on stderr when no tray shows the menu: the other ways in.
    static QString noTrayMessage();

    // Tells, once, of rescue files a failed final save left (see
    // rescuenotice), offering to open their folder or bring their notes back.
    // Returns the box shown, or nullptr when there was nothing to tell.
    QWidget *announceRescueFiles(const QStringList &folders, const QString &recordPath);
    // What "Send Feedback…" says when no mail program takes the link.
    static QString noMailMessage(const QString &address);
    // The command the login entry runs: `veltrop` when that name on the PATH
    // is this very program (an installed copy), else the program's own path.
    static QString autostartCommand(const QString &program, const QString &path);

private:
    void setupKeyboardShortcuts();
    void setupDesktopShortcuts();
    // The tray's tooltip: saving troubles and shortcuts that do not work.
    void showStatus();
    // Taskbar, window switcher and workspaces for a shown note window, as Settings say.
    void applyWindowPlaces(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void warnWhenNoTray(bool nothingOpened);

    NoteStore &m_store;
    NoteWindows &m_windows;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QMenu *m_menu = nullptr;
    std::unique_ptr<NoteCycle> m_noteCycle;
    QAction *m_startAtLogin = nullptr;
    std::unique_ptr<NotesHider> m_hider;
    AppSettings *m_settings = nullptr;
    DesktopShortcuts *m_desktopShortcuts = nullptr;
    QPointer<SettingsDialog> m_settingsDialog;
    QString m_saveFailure;
    QString m_shortcutProblems;
};
