#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

QString instanceId(const QString &key)
{
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("veltrop-") + QString::fromLatin1(hash);
}

} // namespace

SingleInstance::SingleInstance(const QString &key, const QString &runtimeDir, QObject *parent) : QObject(parent)
{
    const QString id = instanceId(key);
    QDir().mkpath(runtimeDir);
    // A full path keeps the socket in the user's own runtime folder (mode 0700)
    // rather than in /tmp, where another user could squat on the name.
    m_serverName = QDir(runtimeDir).filePath(id + QStringLiteral(".sock"));
    m_lockPath = QDir(runtimeDir).filePath(id + QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance() = default;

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
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left behind is a crashed instance's.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        qWarning("Veltrop: cannot listen on %s: %s", qPrintable(m_serverName),
                 qPrintable(m_server->errorString()));
        // Still the only instance (we hold the lock); later launches just won't reach us.
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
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
    });
    return true;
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
