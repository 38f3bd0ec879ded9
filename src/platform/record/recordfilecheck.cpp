#include "recordfilecheck.h"

#include "systemerror.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace klb {

namespace {

// A record with no pages beside a log that holds some is damaged: SQLite would take it for a new
// database and delete the log, and every knock in it.
bool logIsAlone(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path + QStringLiteral("-wal")).constData(), &st) != 0 ||
           (S_ISREG(st.st_mode) && st.st_size == 0);
}

RecordFileCheck::Found refuse(const QString& why, ErrorKind what, QString* reason, ErrorKind* kind)
{
    *reason = why;
    *kind = what;
    return RecordFileCheck::Found::refused;
}

RecordFileCheck::Found besideItsLog(QString* reason, ErrorKind* kind)
{
    return refuse(QStringLiteral("the record is empty or missing, but its write-ahead log is not"), ErrorKind::damaged,
                  reason, kind);
}

RecordFileCheck::Found cannot(const QString& what, const QString& path, int error, QString* reason, ErrorKind* kind)
{
    *reason = QStringLiteral("cannot %1 %2: %3").arg(what, path, SystemError::text(error));
    *kind = SystemError::kindOf(error, SystemError::Access::read);
    return RecordFileCheck::Found::failed;
}

} // namespace

// stat, not open: an open of a FIFO waits for a writer. The open that reads the header does not
// block either, and checks again what it opened.
RecordFileCheck::Found RecordFileCheck::inspect(const QString& path, QString* reason, ErrorKind* kind)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        const int error = errno;
        if (error != ENOENT)
            return cannot(QStringLiteral("look at"), path, error, reason, kind);
        if (::lstat(name.constData(), &st) == 0)
            return refuse(QStringLiteral("a link to nothing stands in its place"), ErrorKind::notAFile, reason, kind);
        return logIsAlone(path) ? Found::missing : besideItsLog(reason, kind);
    }
    if (S_ISDIR(st.st_mode))
        return refuse(QStringLiteral("a directory stands in its place"), ErrorKind::notAFile, reason, kind);
    if (!S_ISREG(st.st_mode))
        return refuse(QStringLiteral("not a regular file"), ErrorKind::notAFile, reason, kind);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return cannot(QStringLiteral("open"), path, errno, reason, kind);
    char header[16];
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t size = regular ? ::read(fd, header, sizeof header) : 0;
    const int error = errno;
    ::close(fd);
    if (!regular)
        return refuse(QStringLiteral("not a regular file"), ErrorKind::notAFile, reason, kind);
    if (size < 0)
        return cannot(QStringLiteral("read"), path, error, reason, kind);
    if (size == 0)
        return logIsAlone(path) ? Found::empty : besideItsLog(reason, kind);
    if (QByteArrayView(header, size) != QByteArrayView("SQLite format 3", 16))
        return refuse(QStringLiteral("not an SQLite database"), ErrorKind::damaged, reason, kind);
    return Found::database;
}

} // namespace klb
