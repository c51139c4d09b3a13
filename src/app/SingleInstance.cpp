// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include "app/PrivateFolder.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString instanceId(const QString &key)
{
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("veltrop-") + QString::fromLatin1(hash);
}

// The user on the other end of a connected local socket.
bool peerIs(int fd, uid_t uid)
{
    struct ucred cred = {};
    socklen_t size = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && size == sizeof cred && cred.uid == uid;
}

// Waits for fd to be ready for `events`; false on timeout or error.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd p = {fd, events, 0};
        const int left = int(std::clamp<qint64>(deadline.remainingTime(), 0, 60000));
        const int result = ::poll(&p, 1, left);
        if (result > 0)
            return true;
        if (result == 0 || errno != EINTR)
            return false;
    }
}

enum class Connect { Ok, Nobody, Foreign };

// A connected socket to a listener of `uid` at path, in fd.
Connect connectTo(const QString &serverName, uid_t uid, int *fd)
{
    *fd = -1;
    const QByteArray path = QFile::encodeName(serverName);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (std::size_t(path.size()) >= sizeof address.sun_path)
        return Connect::Nobody;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    struct stat st = {};
    if (::lstat(path.constData(), &st) != 0)
        return Connect::Nobody;
    if (!S_ISSOCK(st.st_mode) || st.st_uid != uid)
        return Connect::Foreign;
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return Connect::Nobody;
    int result;
    do
        result = ::connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(s);
        return Connect::Nobody;
    }
    // The file may be ours while another user's process listens behind it.
    if (!peerIs(s, uid)) {
        ::close(s);
        return Connect::Foreign;
    }
    *fd = s;
    return Connect::Ok;
}

} // namespace

SingleInstance::SingleInstance(const QString &key, const QString &runtimeDir, QObject *parent)
    : QObject(parent)
    , m_owner(::getuid())
{
    const QString id = instanceId(key);
    // A full path keeps the socket in the user's own private folder (see
    // tryLock()) rather than in /tmp, where another user could squat on the name.
    m_runtimeDir = runtimeDir;
    m_serverName = QDir(runtimeDir).filePath(id + QStringLiteral(".sock"));
    m_lockPath = QDir(runtimeDir).filePath(id + QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance()
{
    release();
}

void SingleInstance::release()
{
    for (const QPointer<QLocalSocket> &client : std::as_const(m_clients))
        delete client.data();
    m_clients.clear();
    delete m_notifier;
    m_notifier = nullptr;
    releaseReserve();
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        // Remove the socket file only while it is still the one we made.
        const QByteArray path = QFile::encodeName(m_serverName);
        struct stat st = {};
        if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && quint64(st.st_ino) == m_socketInode)
            ::unlink(path.constData());
    }
    m_lock.reset();
}

bool SingleInstance::claim()
{
    return tryLock() && listen();
}

bool SingleInstance::tryLock()
{
    m_refusal.clear();
    if (QString why; !privatefolder::ensure(m_runtimeDir, m_owner, &why)) {
        m_refusal = why;
        return false;
    }
    // A lock file someone else put there is neither taken over nor obeyed.
    struct stat st = {};
    if (::lstat(QFile::encodeName(m_lockPath).constData(), &st) == 0
        && (!S_ISREG(st.st_mode) || st.st_uid != m_owner)) {
        m_refusal = QStringLiteral("%1 is not a lock file of this user").arg(m_lockPath);
        return false;
    }
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // A lock left by a crashed instance is stale (its process is gone) and is
    // taken over; a live one means another instance runs.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    return true;
}

qint64 SingleInstance::lockHolder() const
{
    if (m_lock || !m_refusal.isEmpty())
        return 0;
    QLockFile lock(m_lockPath);
    qint64 pid = 0;
    QString host, app;
    return lock.getLockInfo(&pid, &host, &app) ? pid : 0;
}

bool SingleInstance::listen()
{
    if (!m_lock)
        return false;
    const QByteArray path = QFile::encodeName(m_serverName);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const auto fail = [this](const char *what) {
        qWarning("Veltrop: cannot listen on %s (%s): %s", qPrintable(m_serverName), what, std::strerror(errno));
        if (m_listenFd >= 0)
            ::close(m_listenFd);
        m_listenFd = -1;
        // Still the only instance (we hold the lock); later launches just won't reach us.
        return true;
    };
    if (std::size_t(path.size()) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return fail("name");
    }
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    // We hold the lock, so a socket file left behind is a crashed instance's.
    ::unlink(path.constData());
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0)
        return fail("socket");
    if (::bind(m_listenFd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return fail("bind");
    // Only this user may connect (the runtime folder is private too).
    struct stat st = {};
    if (::chmod(path.constData(), 0600) != 0 || ::lstat(path.constData(), &st) != 0)
        return fail("chmod");
    m_socketInode = quint64(st.st_ino);
    if (::listen(m_listenFd, 64) != 0)
        return fail("listen");
    m_notifier = new QSocketNotifier(qintptr(m_listenFd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptPending);
    takeReserve();
    return true;
}

void SingleInstance::acceptPending()
{
    // Short of descriptors (the reserve could not be taken back): the app
    // needs them more than a caller, who waits in the queue.
    if (!takeReserve()) {
        pause();
        return;
    }
    for (;;) {
        const int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            // Requests come from this user's launches only.
            if (peerIs(fd, m_owner))
                serve(fd);
            else
                ::close(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        // Out of descriptors or memory: the caller waits in the queue. The
        // reserve goes back to the rest of the app first (and to the
        // sanitizers' checks, which need descriptors of their own).
        releaseReserve();
        pause();
        return;
    }
}

void SingleInstance::pause()
{
    // Rather than spin on a socket that stays readable, wait, then go on.
    m_notifier->setEnabled(false);
    QTimer::singleShot(250, this, [this] {
        if (m_notifier)
            m_notifier->setEnabled(true);
    });
}

bool SingleInstance::takeReserve()
{
    while (m_reserve.size() < kReserveDescriptors) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            releaseReserve();
            return false;
        }
        m_reserve.append(fd);
    }
    return true;
}

void SingleInstance::releaseReserve()
{
    for (const int fd : std::as_const(m_reserve))
        ::close(fd);
    m_reserve.clear();
}

void SingleInstance::serve(int fd)
{
    auto *socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(fd);
        delete socket;
        return;
    }
    m_clients.removeIf([](const QPointer<QLocalSocket> &client) { return client.isNull(); });
    while (m_clients.size() >= kMaxClients)
        delete m_clients.takeFirst().data(); // the oldest has waited longest
    m_clients.append(socket);

    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    deadline->start(kIdleTimeoutMs);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > 256)
                socket->abort();
            return;
        }
        const QString request = QString::fromUtf8(socket->readLine(256)).trimmed();
        socket->write("ok\n");
        socket->flush();
        socket->disconnectFromServer();
        emit requestReceived(request);
    });
}

SingleInstance::Delivery SingleInstance::send(const QString &request, int timeoutMs)
{
    // The primary may still be starting: keep trying until the deadline.
    // Plain sockets, so that a launch without a display can hand over too.
    QDeadlineTimer deadline(timeoutMs);
    Delivery outcome = Delivery::Unreachable;
    while (!deadline.hasExpired()) {
        int fd = -1;
        const Connect connected = connectTo(m_serverName, m_owner, &fd);
        if (connected == Connect::Foreign)
            return Delivery::Refused;
        if (connected == Connect::Nobody) {
            QThread::msleep(50);
            continue;
        }
        const QByteArray line = request.toUtf8() + '\n';
        qsizetype written = 0;
        while (written < line.size()) {
            const ssize_t n = ::send(fd, line.constData() + written, std::size_t(line.size() - written), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += n;
        }
        QByteArray answer;
        while (written == line.size() && !answer.contains('\n') && waitFor(fd, POLLIN, deadline)) {
            char buffer[16];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            answer.append(buffer, n);
        }
        ::close(fd);
        if (answer.trimmed() == "ok")
            return Delivery::Delivered;
        // It took the connection and said nothing: running, but not answering.
        outcome = Delivery::NoAnswer;
        break;
    }
    return outcome;
}

bool SingleInstance::primaryListening() const
{
    int fd = -1;
    if (connectTo(m_serverName, m_owner, &fd) != Connect::Ok)
        return false;
    ::close(fd);
    return true;
}
