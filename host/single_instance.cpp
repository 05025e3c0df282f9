#include "host/single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QByteArray showCommand = QByteArrayLiteral("show\n");
constexpr int connectWaitMs = 1000;
constexpr int lockWaitMs = 5000;

// An exclusive lock (flock) on a file, held for the lifetime of this object. Waits up to
// waitMs for another holder to let go.
class LaunchLock
{
public:
    LaunchLock(const QString &path, int waitMs)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (m_fd < 0)
            return;
        QElapsedTimer waited;
        waited.start();
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() >= waitMs) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            QThread::msleep(5);
        }
        m_held = true;
    }
    ~LaunchLock()
    {
        // Closing the file lets go of the lock.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LaunchLock(const LaunchLock &) = delete;
    LaunchLock &operator=(const LaunchLock &) = delete;

    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

// A listening socket at path that only its owner may use. QLocalServer's own way to that
// (UserAccessOption) binds in a temporary folder and removes the folder afterwards, which costs
// the start a synchronous directory removal; the folder the socket lies in is the owner's alone
// anyway, and every peer's user is checked as it connects.
int listenOwnerOnly(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // Only the socket file this call made is removed again.
    if (::chmod(name.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        ::unlink(name.constData());
        return -1;
    }
    return fd;
}

} // namespace

SingleInstance::SingleInstance(const QString &socketPath, QObject *parent)
    : QObject(parent), m_path(socketPath.isEmpty() ? defaultSocketPath() : socketPath)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    return socketPathFor(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), QDir::tempPath());
}

QString SingleInstance::socketPathFor(const QString &runtimeDir, const QString &tempDir)
{
    if (!runtimeDir.isEmpty())
        return runtimeDir + QStringLiteral("/velquora.instance");
    // The shared temporary folder is writable by everyone: another user could put a socket (or
    // a link) at a fixed name there and make every start believe it is the second one.
    const uid_t uid = ::getuid();
    const QString dir = tempDir + QStringLiteral("/velquora-") + QString::number(uid);
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return {};
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return {};
    return dir + QStringLiteral("/velquora.instance");
}

bool SingleInstance::peerIsSameUser(qintptr socketDescriptor)
{
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (socketDescriptor < 0 || ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

bool SingleInstance::signalRunning()
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(connectWaitMs))
        return false;
    // Only an instance of this user counts; another user's listener must not stop this start.
    if (!peerIsSameUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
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
    if (m_path.isEmpty())
        return Claim::Failed;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Two launches at the same moment must not both decide they are first. The kernel lock
    // on the file ends with the process that holds it, so no lock is ever left behind, and
    // taking it writes nothing to the disk.
    const LaunchLock lock(m_path + QStringLiteral(".lock"), lockWaitMs);
    if (!lock.held())
        return signalRunning() ? Claim::AlreadyRunning : Claim::Failed;

    if (signalRunning())
        return Claim::AlreadyRunning;

    // Nobody answered: whatever is left at the path belongs to a program that has ended.
    QLocalServer::removeServer(m_path);
    const int listening = listenOwnerOnly(m_path);
    if (listening < 0)
        return Claim::Failed;
    auto *server = new QLocalServer(this);
    if (!server->listen(listening)) {
        ::close(listening);
        delete server;
        return Claim::Failed;
    }
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket *peer = server->nextPendingConnection()) {
            if (!peerIsSameUser(peer->socketDescriptor())) {
                peer->abort();
                peer->deleteLater();
                continue;
            }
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
