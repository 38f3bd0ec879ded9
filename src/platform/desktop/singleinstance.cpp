#include "singleinstance.h"

#include "console.h"
#include "durablefile.h"
#include "systemerror.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace klb {

namespace {

constexpr char Shown[] = "shown\n";
// How long a second start waits for the running copy to answer (it may be starting itself).
constexpr int answerWithinMs = 1500;

// A directory of this user's alone: made 0700 where missing, refused when it is someone else's or
// not a directory (a link included).
bool ownPrivateDirectory(const QString& dir)
{
    const QByteArray path = QFile::encodeName(dir);
    (void)::mkdir(path.constData(), 0700);
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    return (info.st_mode & 077) == 0 || ::chmod(path.constData(), 0700) == 0;
}

bool sameUser(int socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::getuid();
}

bool toAddress(const QString& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.isEmpty() || std::size_t(bytes.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, bytes.constData(), std::size_t(bytes.size()));
    return true;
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
    , m_socketPath(socketPath(m_dataDir))
{
}

SingleInstance::~SingleInstance()
{
    m_notifier.reset();
    if (m_listener >= 0) {
        ::close(m_listener);
        // Only the lock's holder may take the name away; without a lock the next start finds it dead.
        if (m_lock >= 0)
            ::unlink(QFile::encodeName(m_socketPath).constData());
    }
    // Removed while still held, so that a copy starting now finds either this lock or none.
    if (m_lock >= 0) {
        ::unlink(QFile::encodeName(m_lockPath).constData());
        ::close(m_lock);
    }
}

QString SingleInstance::socketPath(const QString& dataDir)
{
    const QString dir = dataDir.isEmpty() ? QString() : QDir(dataDir).absolutePath();
    const QString name = QStringLiteral("/instance-%1.sock")
                             .arg(QString::fromLatin1(
                                 QCryptographicHash::hash(dir.toUtf8(), QCryptographicHash::Sha1).toHex().left(16)));
    sockaddr_un address{};
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        const QString own = runtime + QStringLiteral("/koulingban");
        if (ownPrivateDirectory(own) && toAddress(own + name, address))
            return own + name;
    }
    const QString own = QDir::tempPath() + QStringLiteral("/koulingban-%1").arg(::getuid());
    if (ownPrivateDirectory(own) && toAddress(own + name, address))
        return own + name;
    return {};
}

SingleInstance::Lock SingleInstance::lock(const QString& path, QString* why)
{
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Non-blocking: a FIFO put there must not stop the start; anything but a regular file is refused.
        Fd file(::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
        struct stat info {};
        if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            *why = file.get() < 0 ? SystemError::text(errno) : QStringLiteral("not a regular file");
            return Lock::failed;
        }
        // Whatever the file holds (empty, garbled, an old copy's pid): only a live holder keeps the lock.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            *why = SystemError::text(error);
            return error == EWOULDBLOCK ? Lock::busy : Lock::failed;
        }
        // The holder before removes the file as it quits: a lock on a removed file holds nothing.
        struct stat now {};
        if (::lstat(name.constData(), &now) != 0 || now.st_ino != info.st_ino || now.st_dev != info.st_dev)
            continue;
        // For a person who looks: the holder's pid.
        const QByteArray pid = QByteArray::number(::getpid()) + '\n';
        if (::ftruncate(file.get(), 0) != 0 || ::pwrite(file.get(), pid.constData(), std::size_t(pid.size()), 0) < 0)
            Console::line(
                QStringLiteral("single instance: cannot note this copy in %1: %2").arg(path, SystemError::text(errno)));
        m_lock = file.release();
        m_lockPath = path;
        return Lock::held;
    }
    *why = QStringLiteral("it is replaced as it is locked");
    return Lock::failed;
}

SingleInstance::Listen SingleInstance::listen()
{
    sockaddr_un address{};
    if (!toAddress(m_socketPath, address)) {
        Console::line(QStringLiteral("single instance: no private directory for the local socket"));
        return Listen::failed;
    }
    // The lock's holder owns the name: whatever is left there is a dead copy's.
    if (m_lock >= 0)
        ::unlink(address.sun_path);
    Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0 || ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.get(), 16) != 0) {
        const int error = errno;
        if (error == EADDRINUSE)
            return Listen::taken;
        Console::line(
            QStringLiteral("single instance: cannot listen on %1: %2").arg(m_socketPath, SystemError::text(error)));
        return Listen::failed;
    }
    m_listener = socket.release();
    m_notifier = std::make_unique<QSocketNotifier>(m_listener, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SingleInstance::accept);
    return Listen::listening;
}

void SingleInstance::accept()
{
    // The notifier stays ready while connections wait: the rest come at the next wake-up.
    bool asked = false;
    for (int i = 0; i < acceptsPerWake; ++i) {
        const Fd peer(::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (peer.get() < 0)
            break;
        // Nothing it says matters: a connection of this user is the request, and it hears it was.
        // What it sent is read first, so that the close does not reset the answer away.
        char said[64];
        (void)::recv(peer.get(), said, sizeof said, MSG_DONTWAIT);
        if (sameUser(peer.get())) {
            asked = true;
            (void)::send(peer.get(), Shown, sizeof Shown - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        }
    }
    if (asked)
        emit activationRequested();
}

bool SingleInstance::claim()
{
    Lock locked = Lock::failed;
    QString lockPath;
    QString why;
    if (!m_dataDir.isEmpty() && DurableFile::makePrivateDirectory(m_dataDir).isEmpty()) {
        lockPath = m_dataDir + QStringLiteral("/instance.lock");
        locked = lock(lockPath, &why);
    }
    if (locked == Lock::failed && !m_socketPath.isEmpty()) {
        const QString dataLock = lockPath;
        lockPath = m_socketPath.chopped(int(qstrlen(".sock"))) + QStringLiteral(".lock");
        QString besideWhy;
        locked = lock(lockPath, &besideWhy);
        if (!dataLock.isEmpty())
            Console::line(QStringLiteral("single instance: cannot lock %1: %2; %3 keeps one copy running")
                              .arg(dataLock, why,
                                   locked == Lock::failed ? QStringLiteral("the local socket alone")
                                                          : QStringLiteral("the lock beside the local socket")));
    }
    if (locked == Lock::busy) {
        if (showRunning()) {
            Console::line(QStringLiteral("叩灵板 is already running; showing its window"));
            return false;
        }
        // Two copies never run on one data directory, even when the one that runs cannot be reached.
        Console::line(QStringLiteral("single instance: another copy holds %1 but does not answer on %2; not "
                                     "starting beside it")
                          .arg(lockPath, m_socketPath));
        return false;
    }
    const Listen listened = listen();
    if (locked == Lock::held || listened == Listen::listening)
        return true;
    // No lock anywhere: the socket alone decides which copy runs.
    if (listened == Listen::taken) {
        if (showRunning()) {
            Console::line(QStringLiteral("叩灵板 is already running; showing its window"));
            return false;
        }
        ::unlink(QFile::encodeName(m_socketPath).constData());
        if (listen() == Listen::listening)
            return true;
    }
    Console::line(
        QStringLiteral("single instance: neither a lock nor the local socket; running without the guarantee"));
    return true;
}

bool SingleInstance::showRunning() const
{
    sockaddr_un address{};
    if (!toAddress(m_socketPath, address))
        return false;
    // A copy that has just taken the lock may not be listening yet: it is given a moment.
    for (int waited = 0; waited < answerWithinMs; waited += 100) {
        const Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (socket.get() < 0)
            return false;
        if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // The connection is the request; whoever else could listen here is not a copy of ours.
            if (!sameUser(socket.get()))
                return false;
            pollfd ready{.fd = socket.get(), .events = POLLIN, .revents = 0};
            char answer[sizeof Shown] = {};
            if (::poll(&ready, 1, answerWithinMs - waited) == 1 &&
                ::recv(socket.get(), answer, sizeof answer - 1, 0) == ssize_t(sizeof Shown - 1) &&
                std::strcmp(answer, Shown) == 0)
                return true;
            return false;
        }
        ::poll(nullptr, 0, 100);
    }
    return false;
}

} // namespace klb
