#include "consoleoutput.h"

#include <QByteArray>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace klb {

namespace {

// O_NONBLOCK belongs to the open file, which a pipe or a terminal shares with the shell and
// whatever else writes to it: this process opens one of its own instead, through /proc, and puts
// it in place of fd. A regular file never makes a writer wait; a socket is written with
// MSG_DONTWAIT; a FIFO whose reader went away cannot be opened, and is left as it is.
void ownNonBlockingEnd(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)))
        return;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_NONBLOCK) != 0)
        return;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const int own = ::open(self.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (flags & O_APPEND));
    if (own < 0)
        return;
    ::dup2(own, fd);
    ::close(own);
}

} // namespace

void ConsoleOutput::install()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    ownNonBlockingEnd(STDOUT_FILENO);
    ownNonBlockingEnd(STDERR_FILENO);
}

} // namespace klb
