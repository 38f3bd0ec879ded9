/*
 * Runs a person's exports and imports off the caller's thread. write() and readDays() queue a job
 * on a pool held to one thread, so jobs run singly; the job does the blocking work through the
 * static writeNow() or readNow(), then hands a lambda to m_answers that emits written or daysRead.
 * A signal carries an ErrorKind, while the detailed reason goes to the console. Jobs hold a bare
 * this, so the destructor has to outlast them.
 */
#include "pooleduserfiles.h"

#include "console.h"
#include "durablefile.h"
#include "mailbox.h"
#include "systemerror.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace klb {

namespace {

// A person's file gets the mode their other new files get, or keeps the one it had.
mode_t modeFor(const QByteArray& path)
{
    struct stat old {};
    if (::stat(path.constData(), &old) == 0 && S_ISREG(old.st_mode))
        return old.st_mode & 07777;
    // umask() can be read only by setting it, which would briefly change it for every thread, so
    // the value comes from /proc.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The digits after the six characters of "Umask:" are octal: 0022 gives 0666 &
                // ~0022 = 0644, and 0077 gives 0600.
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(0666 & ~mask);
            }
        }
    }
    return 0644;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    // write() may take only part of the bytes, so each round goes on from done; empty input
    // succeeds without a call.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

PooledUserFiles::PooledUserFiles(QObject* parent, Gate gate)
    : UserFiles(parent)
    , m_gate(std::move(gate))
    , m_answers(new Mailbox(this))
{
    m_pool.setMaxThreadCount(1);
}

PooledUserFiles::~PooledUserFiles()
{
    // m_jobs is destroyed before m_pool, and a running job still uses m_gate and m_answers, so the
    // wait comes first, while all of them exist.
    m_pool.waitForDone();
}

void PooledUserFiles::write(const QString& path, const QByteArray& bytes)
{
    m_jobs.post([this, path, bytes] {
        if (m_gate)
            m_gate();
        const ErrorKind error = writeNow(path, bytes);
        m_answers->post([this, path, error] { emit written(path, error); });
    });
}

void PooledUserFiles::readDays(const QString& path, QDate today)
{
    m_jobs.post([this, path, today] {
        if (m_gate)
            m_gate();
        const Read file = readNow(path, CsvImport::maxBytes);
        // Shared, so the answering lambda carries a pointer, not the parsed days; after a failed
        // read it stays a default Result beside the error.
        auto days = std::make_shared<CsvImport::Result>();
        if (file.error == ErrorKind::none)
            *days = CsvImport::read(file.bytes, today);
        m_answers->post([this, path, days, error = file.error] { emit daysRead(path, *days, error); });
    });
}

ErrorKind PooledUserFiles::writeNow(const QString& chosen, const QByteArray& bytes)
{
    // A link the person chose stays a link: the file it points to is the one written.
    const QFileInfo link(chosen);
    const QString path = link.isSymLink() ? link.symLinkTarget() : chosen;
    const QByteArray name = QFile::encodeName(path);
    // Taken from the file as it stands before the write, then put on the temporary below.
    const mode_t mode = modeFor(name);
    int failed = 0;
    const QString error = DurableFile::writeWith(
        path,
        [&bytes, &failed, mode](const QString& temporary) {
            // Without O_CREAT the temporary must already exist when this callback runs.
            const int fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CLOEXEC);
            // The first step that fails skips the rest, so errno is still its own; the mode is set
            // before any byte is written.
            const bool done = fd >= 0 && ::fchmod(fd, mode) == 0 && writeAll(fd, bytes);
            // Saved before close(), which may change errno.
            if (!done)
                failed = errno;
            if (fd >= 0)
                ::close(fd);
            return done ? QString() : QStringLiteral("cannot write %1: %2").arg(temporary, SystemError::text(failed));
        },
        &failed);
    if (error.isEmpty())
        return ErrorKind::none;
    Console::line(QStringLiteral("export: %1").arg(error));
    return SystemError::kindOf(failed, SystemError::Access::write);
}

PooledUserFiles::Read PooledUserFiles::readNow(const QString& path, qint64 maxBytes, const char* task)
{
    const auto fail = [&path, task](ErrorKind kind, const QString& why) {
        Console::line(QStringLiteral("%1: cannot read %2: %3").arg(QLatin1String(task), path, why));
        return Read{{}, kind};
    };
    // A FIFO's open waits for a writer, a device's for who knows what: not with O_NONBLOCK.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Copied at once, because building the message may change errno.
        const int error = errno;
        return fail(SystemError::kindOf(error, SystemError::Access::read), SystemError::text(error));
    }
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        return fail(SystemError::kindOf(error, SystemError::Access::read), SystemError::text(error));
    }
    // Checked on the open descriptor, so it holds for the very file read below even if the path is
    // replaced meanwhile.
    if (!S_ISREG(info.st_mode))
        return fail(ErrorKind::notAFile, QStringLiteral("not a regular file"));
    if (info.st_size > maxBytes)
        return fail(ErrorKind::tooBig, QStringLiteral("%1 bytes, more than %2").arg(info.st_size).arg(maxBytes));
    // Never more than asked, even of a file that grows meanwhile.
    QByteArray bytes(qsizetype(std::min<qint64>(info.st_size, maxBytes) + 1), Qt::Uninitialized);
    // The buffer has one byte to spare: a 100-byte file gets 101, so the next read finds room,
    // returns 0 and ends the loop without growing.
    qsizetype done = 0;
    while (true) {
        // A full buffer must grow, since a read of zero bytes would look like the end. With
        // maxBytes 10 and a size of 3 it goes 4, 8, 11, and stops once 11 are filled.
        if (done == bytes.size()) {
            if (done > maxBytes)
                break;
            bytes.resize(qsizetype(std::min<qint64>(qint64(done) * 2, maxBytes + 1)));
        }
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            return fail(SystemError::kindOf(error, SystemError::Access::read), SystemError::text(error));
        }
        if (n == 0)
            break;
        done += n;
    }
    if (done > maxBytes)
        return fail(ErrorKind::tooBig, QStringLiteral("more than %1 bytes").arg(maxBytes));
    // Cuts off the uninitialized tail that was never read into.
    bytes.truncate(done);
    return {bytes, ErrorKind::none};
}

} // namespace klb
