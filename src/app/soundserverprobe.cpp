/*
 * Finds the PipeWire socket that belongs to the server behind the PulseAudio socket. It connects
 * to the PulseAudio socket to learn the peer's pid, checks that process's name in /proc, then
 * works out the PipeWire socket path from its environment. Any step that fails gives an empty
 * result.
 */
#include "soundserverprobe.h"

#include <QFile>
#include <QFileInfo>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace klb {

namespace {

// The pid of the process listening on a local socket, or 0.
pid_t peerOf(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    // An equal length is refused too: the zeroed address must keep one byte for the terminating
    // null, so a 108-byte sun_path takes a name of at most 107.
    if (name.isEmpty() || std::size_t(name.size()) >= sizeof address.sun_path)
        return 0;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    pid_t pid = 0;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        ucred credentials{};
        socklen_t size = sizeof credentials;
        // The kernel supplies the peer's pid, so nothing is sent or read on the socket. On failure
        // pid stays 0.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0)
            pid = credentials.pid;
    }
    ::close(fd);
    return pid;
}

QByteArray readProc(pid_t pid, const char* what)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(what)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

QString SoundServerProbe::pulseSocket()
{
    QString server = qEnvironmentVariable("PULSE_SERVER");
    // "unix:/run/a" becomes "/run/a". A value that is still not an absolute path, such as
    // "tcp:host", gives an empty string, which peerOf() turns into 0.
    if (server.startsWith(QLatin1String("unix:")))
        server = server.mid(5);
    if (!server.isEmpty())
        return server.startsWith(QLatin1Char('/')) ? server : QString();
    const QString runtime = qEnvironmentVariable("PULSE_RUNTIME_PATH");
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/native");
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return xdg.isEmpty() ? QString() : xdg + QStringLiteral("/pulse/native");
}

QString SoundServerProbe::remoteFrom(const QByteArray& environment)
{
    QString remote = QStringLiteral("pipewire-0");
    QString dir;
    QString xdg;
    // Entries in /proc environ are separated by null bytes. One with no "=" or with nothing before
    // it is skipped, which covers the empty piece after the last separator.
    for (const QByteArray& entry : environment.split('\0')) {
        const qsizetype equals = entry.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = entry.left(equals);
        const QString value = QFile::decodeName(entry.mid(equals + 1));
        if (key == "PIPEWIRE_REMOTE" && !value.isEmpty())
            remote = value;
        else if (key == "PIPEWIRE_RUNTIME_DIR")
            dir = value;
        else if (key == "XDG_RUNTIME_DIR")
            xdg = value;
    }
    // An absolute remote needs no directory. Otherwise PIPEWIRE_RUNTIME_DIR wins over
    // XDG_RUNTIME_DIR: with only the latter, at /run/user/1000, the result is
    // /run/user/1000/pipewire-0.
    if (remote.startsWith(QLatin1Char('/')))
        return remote;
    if (dir.isEmpty())
        dir = xdg;
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + remote;
}

SoundServerProbe::Found SoundServerProbe::probe()
{
    const pid_t pid = peerOf(pulseSocket());
    // A prefix match, so "pipewire-pulse" passes as well, and the newline that ends comm does no
    // harm.
    if (pid <= 0 || !readProc(pid, "comm").startsWith("pipewire"))
        return {};
    // The server's environment is read, not this process's, as the two may differ. If it cannot be
    // read, no directory is found and remote is empty.
    const QString remote = remoteFrom(readProc(pid, "environ"));
    // Here the pid matters only as proof that something is listening at that path.
    if (remote.isEmpty() || peerOf(remote) <= 0)
        return {};
    return {true, remote};
}

} // namespace klb
