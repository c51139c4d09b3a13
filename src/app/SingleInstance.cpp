// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

} // namespace

SingleInstance::SingleInstance(const QString &key, const QString &runtimeDir, QObject *parent)
    : QObject(parent)
{
    const QString id = instanceId(key);
    QDir().mkpath(runtimeDir);
    // A full path keeps the socket in the user's own runtime folder (mode 0700)
    // rather than in /tmp, where another user could squat on the name.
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

QString SingleInstance::defaultRuntimeDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

bool SingleInstance::claim()
{
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // A lock left by a crashed instance is stale (its process is gone) and is
    // taken over; a live one means another instance runs.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    return listen();
}

bool SingleInstance::listen()
{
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
            serve(fd);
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

bool SingleInstance::sendToPrimary(const QString &request, int timeoutMs)
{
    // The primary may still be starting: keep trying until the deadline.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(250)) {
            socket.write(request.toUtf8() + '\n');
            socket.flush();
            while (!socket.canReadLine() && socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                ;
            return socket.readLine().trimmed() == "ok";
        }
        QThread::msleep(50);
    }
    return false;
}
