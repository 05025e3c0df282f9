#include "host/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {

const QByteArray showCommand = QByteArrayLiteral("show\n");
constexpr int connectWaitMs = 1000;

} // namespace

SingleInstance::SingleInstance(const QString &socketPath, QObject *parent)
    : QObject(parent), m_path(socketPath.isEmpty() ? defaultSocketPath() : socketPath)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/velquora.instance");
}

bool SingleInstance::signalRunning()
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(connectWaitMs))
        return false;
    socket.write(showCommand);
    if (!socket.waitForBytesWritten(connectWaitMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(connectWaitMs);
    return true;
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_server)
        return Claim::Primary;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Two launches at the same moment must not both decide they are first.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000))
        return signalRunning() ? Claim::AlreadyRunning : Claim::Failed;

    if (signalRunning())
        return Claim::AlreadyRunning;

    // Nobody answered: whatever is left at the path belongs to a program that has ended.
    QLocalServer::removeServer(m_path);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_path)) {
        delete server;
        return Claim::Failed;
    }
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket *peer = server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // Only the one command is understood; anything else is ignored.
                while (peer->canReadLine()) {
                    if (peer->readLine(64) == showCommand)
                        Q_EMIT showRequested();
                }
                if (peer->bytesAvailable() > 64)
                    peer->abort();
            });
        }
    });
    m_server = server;
    return Claim::Primary;
}
