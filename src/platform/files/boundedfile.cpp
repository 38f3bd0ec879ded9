/*
 * Loads a whole file into memory under a size cap and sorts the outcome into bytes, absent or an
 * error text. The file is opened first and judged through its descriptor, so the checks and the
 * reads concern the same file even if the name is replaced meanwhile.
 */
#include "boundedfile.h"

#include "systemerror.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace klb {

BoundedFile::Read BoundedFile::read(const QString& path, qint64 maxBytes)
{
    Read result;
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        // ENOTDIR: something along the path is no directory, so nothing can be at path either.
        if (error == ENOENT || error == ENOTDIR)
            result.absent = true;
        else
            result.error = SystemError::text(error);
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.error = SystemError::text(errno);
    } else if (S_ISDIR(info.st_mode)) {
        result.absent = true;
    } else if (!S_ISREG(info.st_mode)) {
        result.error = QStringLiteral("not a regular file");
    } else if (info.st_size > maxBytes) {
        result.error = QStringLiteral("%1 bytes, more than a file of this kind holds").arg(info.st_size);
    } else {
        // One byte more than allowed tells a file that grew since fstat.
        result.bytes.resize(qsizetype(maxBytes) + 1);
        qsizetype filled = 0;
        // A read may return less than asked, so it repeats until end of file or a full buffer.
        // With maxBytes 10 the buffer takes 11: a tenth byte followed by 0 passes, an eleventh is
        // refused below.
        while (filled < result.bytes.size()) {
            const ssize_t n = ::read(fd, result.bytes.data() + filled, size_t(result.bytes.size() - filled));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result.error = SystemError::text(errno);
                break;
            }
            if (n == 0)
                break;
            filled += n;
        }
        result.bytes.truncate(filled);
        if (result.error.isEmpty() && filled > maxBytes)
            result.error = QStringLiteral("more than %1 bytes, more than a file of this kind holds").arg(maxBytes);
        // A caller never sees part of a file.
        if (!result.error.isEmpty())
            result.bytes.clear();
    }
    ::close(fd);
    return result;
}

} // namespace klb
