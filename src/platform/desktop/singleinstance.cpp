#include "singleinstance.h"

#include "console.h"
#include "durablefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace klb {

namespace {

// The abstract namespace has no file permissions: anyone on the machine may
// listen on or connect to a name. Only a peer of this user counts.
bool sameUser(int socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::getuid();
}

// The name as the kernel takes it in the abstract namespace: a leading zero byte, no terminator.
socklen_t abstractAddress(const QString& name, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = name.toUtf8().left(int(sizeof address.sun_path) - 1);
    std::memcpy(address.sun_path + 1, bytes.constData(), std::size_t(bytes.size()));
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(bytes.size()));
}

class Fd final {
public:
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

} // namespace

SingleInstance::SingleInstance(QString dataDir, QObject* parent)
    : QObject(parent)
    , m_dataDir(std::move(dataDir))
{
}

SingleInstance::~SingleInstance()
{
    m_notifier.reset();
    if (m_listener >= 0)
        ::close(m_listener);
}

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

SingleInstance::Listen SingleInstance::listen()
{
    // The name lives in the abstract namespace: the kernel lets one process
    // listen on it and frees it when that process ends, however it ends.
    Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    const socklen_t length = abstractAddress(serverName(), address);
    if (socket.get() < 0 || ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const int error = errno;
        if (error == EADDRINUSE)
            return Listen::taken;
        Console::line(
            QStringLiteral("single instance: cannot listen: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
        return Listen::failed;
    }
    if (::listen(socket.get(), 16) != 0) {
        Console::line(
            QStringLiteral("single instance: cannot listen: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return Listen::failed;
    }
    m_listener = socket.release();
    m_notifier = std::make_unique<QSocketNotifier>(m_listener, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SingleInstance::accept);
    return Listen::listening;
}

void SingleInstance::accept()
{
    for (;;) {
        const Fd peer(::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC));
        if (peer.get() < 0)
            return;
        // Nothing it says matters: a connection of this user is the request.
        if (sameUser(peer.get()))
            emit activationRequested();
    }
}

bool SingleInstance::claim()
{
    if (!m_dataDir.isEmpty() && DurableFile::makePrivateDirectory(m_dataDir).isEmpty()) {
        m_lock = std::make_unique<QLockFile>(m_dataDir + QStringLiteral("/instance.lock"));
        // Only a live owner holds the lock; a crashed one's is taken over.
        m_lock->setStaleLockTime(0);
        if (m_lock->tryLock(0)) {
            // Ours alone, like everything else in the data directory.
            QFile::setPermissions(m_dataDir + QStringLiteral("/instance.lock"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            if (listen() == Listen::taken)
                Console::line(QStringLiteral("single instance: cannot listen: %1 is taken").arg(serverName()));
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
    const Listen listened = listen();
    if (listened == Listen::listening)
        return true;
    if (listened == Listen::taken && showRunning()) {
        Console::line(QStringLiteral("叩灵板 is already running; showing its window"));
        return false;
    }
    Console::line(QStringLiteral("single instance: the local socket is not ours; running without the guarantee"));
    return true;
}

bool SingleInstance::showRunning()
{
    const Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    const socklen_t length = abstractAddress(serverName(), address);
    if (socket.get() < 0 || ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0)
        return false;
    // Whoever else holds the name is not a copy of ours.
    if (!sameUser(socket.get())) {
        Console::line(QStringLiteral("single instance: %1 is held by another user; not trusted").arg(serverName()));
        return false;
    }
    static constexpr char Show[] = "show\n";
    // A local stream socket takes these few bytes at once; the peer may well have closed already.
    (void)::send(socket.get(), Show, sizeof Show - 1, MSG_NOSIGNAL);
    return true;
}

} // namespace klb
