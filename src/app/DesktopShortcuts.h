// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Settings.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class DesktopKeys;
class PortalShortcuts;

// The desktop-wide shortcuts in Settings, taken from the desktop: through
// its GlobalShortcuts portal where it offers one, else by key grabs on X11.
// Keeps, for each action, what the desktop granted or why it did not.
class DesktopShortcuts : public QObject
{
    Q_OBJECT
public:
    explicit DesktopShortcuts(AppSettings &settings, QObject *parent = nullptr);
    ~DesktopShortcuts() override;

    // Takes the shortcuts now and again whenever Settings change them.
    void start();
    // While Settings records a new combination, the keys go to it: every
    // grab is let go, and taken again after.
    void setSuspended(bool suspended);

    // Empty when the action's shortcut works (or none is set), else why not.
    QString problem(DesktopAction action) const { return m_problems.value(action); }
    // The combination the desktop granted, as it names it; empty when none.
    QString granted(DesktopAction action) const { return m_granted.value(action); }
    // Who takes the keys: "portal", "x11" or "" (none: keys reach us only
    // while one of our windows has the keyboard).
    QString backend() const;
    // One line per shortcut that could not be had, for the tray's tooltip.
    QString problemSummary() const;

signals:
    void activated(DesktopAction action);
    void statusChanged();

private:
    void bindAll();
    void bindThroughPortal();
    void takeFromPortal(const QHash<QString, QString> &triggers, const QString &failure);
    // Why a key set for two actions does not work for the later one; empty
    // when the action has its key to itself or is the first of the two.
    QString sharedProblem(DesktopAction action) const;

    AppSettings &m_settings;
    std::unique_ptr<DesktopKeys> m_keys;
    PortalShortcuts *m_portal = nullptr;
    QHash<DesktopAction, QString> m_problems;
    QHash<DesktopAction, QString> m_granted;
    bool m_suspended = false;
    bool m_started = false; // the desktop has said whether it offers the portal
};
