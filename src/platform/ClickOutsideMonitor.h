// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class GlobalPresses;
class QWidget;

// Watches for left and right mouse presses anywhere while it exists and
// reports those that land outside `panel`, after the press has been handled:
// the press always goes on to its target. Presses in this application's
// windows are seen through an application-wide event filter; presses in other
// applications and on the desktop through GlobalPresses where the window
// system offers them (they take no grab).
class ClickOutsideMonitor : public QObject
{
    Q_OBJECT
public:
    explicit ClickOutsideMonitor(QWidget *panel, QObject *parent = nullptr);
    ~ClickOutsideMonitor() override;

    // Whether presses in other applications are seen. Without that, the
    // panel's owner has to take losing activation as a press elsewhere.
    bool hasGlobalMonitor() const;

    // Whether any build of this program can see presses in other applications
    // (this build has them for its window system).
    static bool globalMonitorBuiltIn();

signals:
    // A press outside the panel; delivered from the event loop.
    void clickedOutside();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pressed();

    QPointer<QWidget> m_panel;
    std::unique_ptr<GlobalPresses> m_global;
};
