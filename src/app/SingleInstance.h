// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLocalSocket;
class QSocketNotifier;

// One running instance per user and data folder, so two processes never write
// the same notes.json. The first instance holds a lock file for its life and
// listens on a local socket; a later launch hands its request over and exits.
// A connection has kIdleTimeoutMs to send its request and at most kMaxClients
// are open at once, so idle clients cannot use up the descriptors; when
// accepting fails anyway, the server pauses and goes on listening. While it
// listens it holds kReserveDescriptors descriptors in reserve, which it gives
// back when accepting fails for want of descriptors: the rest of the app (the
// web engine, the display connection) then still has a few to work with while
// callers wait in the queue.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // Requests a second launch can make; the empty request is "opened again".
    static constexpr auto kReopen = "reopen";
    static constexpr auto kNewNote = "new-note";
    static constexpr auto kSearch = "search";
    static constexpr auto kAllNotes = "all-notes";
    // Write everything and end; the sender then waits until the instance is gone.
    static constexpr auto kQuit = "quit";
    static constexpr int kIdleTimeoutMs = 3000;
    static constexpr int kMaxClients = 32;
    static constexpr int kReserveDescriptors = 4;

    // key: what identifies the instance (the data folder). Files go in runtimeDir.
    SingleInstance(const QString &key, const QString &runtimeDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process became the primary instance (and now listens).
    bool claim();
    // Stops listening and gives the instance up (socket and lock), as the
    // destructor does; for a process that ends without tearing down.
    void release();
    // Sends a request to the primary instance; true when it acknowledged.
    bool sendToPrimary(const QString &request, int timeoutMs = 5000);

    QString serverName() const { return m_serverName; }
    QString lockPath() const { return m_lockPath; }

    static QString defaultRuntimeDir();

signals:
    void requestReceived(const QString &request);

private:
    bool listen();
    void acceptPending();
    void serve(int fd);
    void pause();
    bool takeReserve();
    void releaseReserve();

    QString m_serverName;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    int m_listenFd = -1;
    // The socket file we made, so that only it is removed at the end.
    quint64 m_socketInode = 0;
    QSocketNotifier *m_notifier = nullptr;
    QList<QPointer<QLocalSocket>> m_clients;
    QList<int> m_reserve;
};
