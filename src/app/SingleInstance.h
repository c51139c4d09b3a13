// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include <sys/types.h>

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
//
// Only the user's own instance counts: a lock file or a socket of another
// user is refused, and both ends check the other's user id on the socket.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // Requests a second launch can make; the empty request is "opened again".
    static constexpr auto kReopen = "reopen";
    static constexpr auto kNewNote = "new-note";
    static constexpr auto kSearch = "search";
    static constexpr auto kAllNotes = "all-notes";
    // Hide every note, or show those hidden again.
    static constexpr auto kToggleNotes = "toggle-notes";
    static constexpr auto kSettings = "settings";
    // Write everything and end; the sender then waits until the instance is gone.
    static constexpr auto kQuit = "quit";
    static constexpr int kIdleTimeoutMs = 3000;
    static constexpr int kMaxClients = 32;
    static constexpr int kReserveDescriptors = 4;

    // key: what identifies the instance (the data folder). Files go in runtimeDir.
    SingleInstance(const QString &key, const QString &runtimeDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // How a request to the primary went.
    enum class Delivery {
        Delivered,   // it acknowledged
        NoAnswer,    // it took the connection but did not answer in time (stuck)
        Unreachable, // nothing listens on the socket
        Refused,     // the socket (or who answers on it) is another user's
    };

    // True when this process became the primary instance (and now listens).
    bool claim();
    // The first half of claim(): takes the lock only, so that a launch can
    // tell whether it is the instance before it has an application object.
    // False when another live process holds it, or the lock is another user's.
    bool tryLock();
    // The second half: listens for later launches (needs the application object).
    bool listen();
    // Why tryLock() refused a folder or lock that is not this user's alone;
    // empty when it did not.
    QString refusal() const { return m_refusal; }
    // The process holding the lock, when tryLock() failed for that; 0 if unknown.
    qint64 lockHolder() const;
    // Stops listening and gives the instance up (socket and lock), as the
    // destructor does; for a process that ends without tearing down.
    void release();
    // Sends a request to the primary instance; true when it acknowledged.
    // Needs no application object.
    bool sendToPrimary(const QString &request, int timeoutMs = 5000)
    {
        return send(request, timeoutMs) == Delivery::Delivered;
    }
    Delivery send(const QString &request, int timeoutMs = 5000);
    // Whether something of this user's still listens on the socket.
    bool primaryListening() const;

    // The user the lock, the socket and the peer must belong to (this
    // process's by default; tests play another user through it).
    void setOwner(uid_t uid) { m_owner = uid; }

    QString serverName() const { return m_serverName; }
    QString lockPath() const { return m_lockPath; }

signals:
    void requestReceived(const QString &request);

private:
    void acceptPending();
    void serve(int fd);
    void pause();
    bool takeReserve();
    void releaseReserve();

    QString m_runtimeDir;
    QString m_serverName;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    int m_listenFd = -1;
    // The socket file we made, so that only it is removed at the end.
    quint64 m_socketInode = 0;
    QSocketNotifier *m_notifier = nullptr;
    QList<QPointer<QLocalSocket>> m_clients;
    QList<int> m_reserve;
    uid_t m_owner;
    QString m_refusal;
};
