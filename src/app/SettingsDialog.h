// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Settings.h"

#include <QDialog>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLabel;

// What Settings shows of each desktop-wide shortcut's state.
struct ShortcutState
{
    QString problem; // why it does not work; empty when it does
    QString granted; // the combination the desktop granted, as it names it
};

// The Settings window: a plain dialog, every change applied at once.
class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    using StateOf = std::function<ShortcutState(DesktopAction)>;

    SettingsDialog(AppSettings &settings, StateOf state, QWidget *parent = nullptr);
    ~SettingsDialog() override;

    // The desktop's answers changed: the shortcuts' notes say so.
    void showShortcutStates();
    // Start at Login as the autostart entry stands now.
    void setStartAtLogin(bool enabled);

    // What the line under a shortcut says; empty when all is well.
    static QString statusText(const QKeySequence &key, const ShortcutState &state,
                              std::optional<DesktopAction> sharedWith);

    QKeySequenceEdit *shortcutEdit(DesktopAction action) const { return m_edits.value(action); }
    QLabel *shortcutStatus(DesktopAction action) const { return m_statuses.value(action); }

signals:
    void startAtLoginToggled(bool enabled);
    // A shortcut field has the keyboard: the keys must reach it, not the desktop.
    void recordingChanged(bool recording);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildShortcuts();
    QWidget *buildNotes();
    void showShortcuts();

    AppSettings &m_settings;
    StateOf m_state;
    QHash<DesktopAction, QKeySequenceEdit *> m_edits;
    QHash<DesktopAction, QLabel *> m_statuses;
    QCheckBox *m_startAtLogin = nullptr;
};
