#include "singleinstance.h"

#include "console.h"
#include "durablefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace klb {

namespace {

// The abstract namespace has no file permissions: anyone on the machine may
// listen on or connect to a name. Only a peer of this user counts.
bool sameUser(const QLocalSocket& socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(QString dataDir, QObject* parent)
    : QObject(parent)
    , m_dataDir(std::move(dataDir))
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            const bool trusted = sameUser(*socket);
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!trusted) {
                socket->abort();
                continue;
            }
            emit activationRequested();
        }
    });
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName() const
{
    return serverName(m_dataDir);
}

QString SingleInstance::serverName(const QString& dataDir)
{
    const QString dir = dataDir.isEmpty() ? QString() : QDir(dataDir).absolutePath();
    const QByteArray hash = QCryptographicHash::hash(dir.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("koulingban-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

bool SingleInstance::claim()
{
    // The name lives in the abstract namespace: the kernel lets one process
    // listen on it and frees it when that process ends, however it ends.
    m_server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!m_dataDir.isEmpty() && DurableFile::makePrivateDirectory(m_dataDir).isEmpty()) {
        m_lock = std::make_unique<QLockFile>(m_dataDir + QStringLiteral("/instance.lock"));
        // Only a live owner holds the lock; a crashed one's is taken over.
        m_lock->setStaleLockTime(0);
        if (m_lock->tryLock(0)) {
            // Ours alone, like everything else in the data directory.
            QFile::setPermissions(m_dataDir + QStringLiteral("/instance.lock"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            if (!m_server.listen(serverName()))
                Console::line(QStringLiteral("single instance: cannot listen: %1").arg(m_server.errorString()));
            return true;
        }
        if (m_lock->error() == QLockFile::LockFailedError) {
            // The lock is in this user's own directory: a copy of ours holds it.
            showRunning();
            Console::line(QStringLiteral("叩灵板 is already running; showing its window"));
            return false;
        }
        Console::line(QStringLiteral("single instance: cannot lock %1; the local socket alone keeps one copy running")
                          .arg(m_dataDir));
    }
    // Without a lock file the socket alone decides which copy runs.
    if (m_server.listen(serverName()))
        return true;
    if (m_server.serverError() == QAbstractSocket::AddressInUseError && showRunning()) {
        Console::line(QStringLiteral("叩灵板 is already running; showing its window"));
        return false;
    }
    Console::line(QStringLiteral("single instance: cannot listen: %1; running without the guarantee")
                      .arg(m_server.errorString()));
    return true;
}

bool SingleInstance::showRunning()
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(1000))
        return false;
    // Whoever else holds the name is not a copy of ours.
    if (!sameUser(socket)) {
        socket.abort();
        Console::line(QStringLiteral("single instance: %1 is held by another user; not trusted").arg(serverName()));
        return false;
    }
    socket.write("show\n");
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

} // namespace klb
