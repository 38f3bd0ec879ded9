/*
 * Decides by an flock on a file in the data directory which process runs, and lets later ones wake
 * it through a local socket. The winner holds the descriptor open for its lifetime and listens; a
 * loser connects and gives up. When the lock cannot be tried at all, the program runs without it
 * rather than not start.
 */
#include "singleinstance.h"

#include "console.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace klb {

SingleInstance::SingleInstance(QString dataDir, QObject* parent)
    : QObject(parent)
    , m_dataDir(std::move(dataDir))
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        // The connection alone is the request; what the other side writes is not read. One signal
        // may stand for several waiting connections, so all are drained.
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            emit activationRequested();
        }
    });
}

SingleInstance::~SingleInstance()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::serverName() const
{
    // The absolute path gives a relative and a full spelling of one directory the same name.
    // Sixteen hex digits keep the socket name short, whatever the length of the path.
    const QByteArray hash =
        QCryptographicHash::hash(QDir(m_dataDir).absolutePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("koulingban-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

bool SingleInstance::claim()
{
    if (!QDir().mkpath(m_dataDir)) {
        Console::line(QStringLiteral("single instance: cannot create %1; running without the lock").arg(m_dataDir));
        return true;
    }
    const QByteArray path = QFile::encodeName(m_dataDir + QStringLiteral("/instance.lock"));
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor and holding the
    // lock after this process ends.
    m_lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0) {
        Console::line(QStringLiteral("single instance: cannot open %1 (%2); running without the lock")
                          .arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno))));
        return true;
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
        // Only the lock's holder may do this: a socket left by a crash would make listen fail, but
        // without the lock it could be a live one.
        QLocalServer::removeServer(serverName());
        if (!m_server.listen(serverName()))
            Console::line(QStringLiteral("single instance: cannot listen: %1").arg(m_server.errorString()));
        return true;
    }
    if (errno != EWOULDBLOCK) {
        Console::line(QStringLiteral("single instance: cannot lock %1 (%2); running without the lock")
                          .arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno))));
        return true;
    }
    ::close(m_lockFd);
    m_lockFd = -1;
    QLocalSocket socket;
    socket.connectToServer(serverName());
    // Each wait lasts at most a second. If nobody answers, the result is still false, because the
    // lock is held.
    if (socket.waitForConnected(1000)) {
        socket.write("show\n");
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
    Console::line(QStringLiteral("叩灵板 is already running; showing its window"));
    return false;
}

} // namespace klb
