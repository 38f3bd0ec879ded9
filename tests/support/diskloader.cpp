/*
 * Puts a real write load on a disk with stress-ng and measures it through /proc. startBusy()
 * launches the workers, then polls written() until the wanted number of bytes is reached, the
 * process stops or 15 seconds pass. written() adds up the counters of the stress-ng parent and its
 * direct children. The load goes on after startBusy() returns, until the destructor ends it or
 * stress-ng's own timeout does.
 */
#include "diskloader.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace klb {

namespace {

// The parent of a process, from /proc/<pid>/stat (its fourth field, after the name in brackets).
qint64 parentOf(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The name may itself hold spaces and brackets, so the split starts after the last one. "12
    // (a) b) S 7 1" leaves "S 7 1", where fields[1] is the parent, 7.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : -1;
}

qint64 writeBytesOf(const QString& pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    // A process can end between the listing of /proc and this open; it then adds nothing.
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n')) {
        // The prefix is 13 characters long, hence mid(13). Matching at the line's start keeps out
        // cancelled_write_bytes.
        if (line.startsWith("write_bytes: "))
            return line.mid(13).toLongLong();
    }
    return 0;
}

} // namespace

DiskLoader::DiskLoader(QString directory)
    : m_directory(std::move(directory))
{
}

DiskLoader::~DiskLoader()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // SIGTERM: stress-ng stops its workers and removes its files before it goes.
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool DiskLoader::startBusy(qint64 bytes, QString* why)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("stress-ng"));
    if (program.isEmpty()) {
        *why = QStringLiteral("stress-ng is not installed (scripts/install-deps installs it)");
        return false;
    }
    if (!QDir().mkpath(m_directory)) {
        *why = QStringLiteral("cannot make ") + m_directory;
        return false;
    }
    // Two workers, 1 MiB writes of a 256 MiB file, each write synced; gone after two minutes whatever happens.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, {QStringLiteral("--hdd"), QStringLiteral("2"), QStringLiteral("--hdd-bytes"),
                              QStringLiteral("256M"), QStringLiteral("--hdd-write-size"), QStringLiteral("1M"),
                              QStringLiteral("--hdd-opts"), QStringLiteral("fsync"), QStringLiteral("--temp-path"),
                              m_directory, QStringLiteral("--timeout"), QStringLiteral("120s")});
    if (!m_process.waitForStarted(5000)) {
        *why = m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(15000);
    while (written() < bytes) {
        if (deadline.hasExpired() || m_process.state() != QProcess::Running) {
            *why = QStringLiteral("stress-ng wrote %1 bytes, not %2").arg(written()).arg(bytes);
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

qint64 DiskLoader::written() const
{
    // QProcess gives 0 while nothing runs, so the count is 0 before the start.
    const qint64 pid = m_process.processId();
    if (pid <= 0)
        return 0;
    qint64 total = 0;
    // The parent and its workers.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 id = entry.toLongLong(&number);
        // Entries such as "self" are no numbers and drop out, so no process is counted twice under
        // another name.
        if (number && (id == pid || parentOf(entry) == pid))
            total += writeBytesOf(entry);
    }
    return total;
}

} // namespace klb
