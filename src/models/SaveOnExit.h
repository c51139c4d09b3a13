// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class NoteStore;
class QSocketNotifier;

// Keeps what was typed in the last half second when the app ends: flushes the
// store on QCoreApplication::aboutToQuit, and on SIGTERM, SIGINT and SIGHUP,
// after which the app quits with exit code 128 + the signal number. When the
// notes file cannot be written, the notes go to a rescue file (see
// NoteStore::saveBeforeQuit).
//
// The signal handler only writes a byte to a socket pair; the flush runs in the
// event loop. A second signal of the same kind ends the process the usual way
// (for when the event loop is stuck). Signals ignored at start (nohup) stay ignored.
// One instance handles signals at a time; make it once, after the application object.
class SaveOnExit : public QObject
{
    Q_OBJECT
public:
    explicit SaveOnExit(NoteStore *store, QObject *parent = nullptr);
    ~SaveOnExit() override;

    bool handlesSignals() const { return m_notifier != nullptr; }
    // Runs when a quit signal came, before the save: what is still on its
    // way to the store (e.g. in an editor page) may be taken in there.
    void setBeforeSaving(std::function<void()> hook) { m_beforeSaving = std::move(hook); }

private:
    void onSignalByte();
    void installHandlers();
    void restoreHandlers();

    QPointer<NoteStore> m_store;
    std::function<void()> m_beforeSaving;
    QSocketNotifier *m_notifier = nullptr;
    int m_fds[2] = {-1, -1};
};
