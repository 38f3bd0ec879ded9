#include "singleinstance.h"

#include "console.h"
#include "durablefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <unistd.h>

namespace klb {

SingleInstance::SingleInstance(QString dataDir, QObject* parent)
    : QObject(parent)
    , m_dataDir(std::move(dataDir))
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            emit activationRequested();
        }
    });
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName() const
{
    const QString dir = m_dataDir.isEmpty() ? QString() : QDir(m_dataDir).absolutePath();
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
        if (m_lock->error() == QLockFile::LockFailedError)
            return showRunning();
        Console::line(QStringLiteral("single instance: cannot lock %1; the local socket alone keeps one copy running")
                          .arg(m_dataDir));
    }
    // Without a lock file the socket alone decides which copy runs.
    if (m_server.listen(serverName()))
        return true;
    if (m_server.serverError() == QAbstractSocket::AddressInUseError)
        return showRunning();
    Console::line(QStringLiteral("single instance: cannot listen: %1; running without the guarantee")
                      .arg(m_server.errorString()));
    return true;
}

bool SingleInstance::showRunning()
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(serverName());
    if (socket.waitForConnected(1000)) {
        socket.write("show\n");
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
    Console::line(QStringLiteral("叩灵板 is already running; showing its window"));
    return false;
}

} // namespace klb
