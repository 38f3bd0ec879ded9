/*
 * Does the disk work of syncing: it saves this computer's file, reads the other computers' files
 * and merges them all. A run writes first if asked, to the copy beside the record and then to the
 * folder, and afterwards reads if asked, both steps reporting into one outcome. Files that have
 * not changed since the last run are taken from a cache that each read replaces, so runs on one
 * object must not overlap. Loading the saved state is a separate step that leaves the cache alone.
 */
#include "syncscan.h"

#include "console.h"
#include "durablefile.h"
#include "pooleduserfiles.h"
#include "systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace klb {

namespace {

QString why(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::newerVersion:
        return QStringLiteral("written by a newer version");
    case ErrorKind::tooBig:
        return QStringLiteral("too big");
    default:
        return QStringLiteral("damaged or torn");
    }
}

ErrorKind writeFile(const QString& path, const QByteArray& bytes)
{
    int failed = 0;
    const QString error = DurableFile::writeWith(
        path,
        [&bytes, &failed](const QString& temporary) {
            QFile file(temporary);
            // QFile buffers, so a full disk may show only at the flush; a complete count from
            // write() alone does not prove that the bytes left the process.
            if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush())
                return QString();
            // Saved before the message is built, since later calls may change errno.
            failed = errno;
            return QStringLiteral("cannot write %1: %2").arg(temporary, file.errorString());
        },
        &failed);
    if (error.isEmpty())
        return ErrorKind::none;
    Console::line(QStringLiteral("sync: %1").arg(error));
    return failed == 0 ? ErrorKind::ioError : SystemError::kindOf(failed, SystemError::Access::write);
}

} // namespace

// A missing file and an unreadable one both give nothing, but only the unreadable one is logged,
// as a first start has no file.
std::optional<SyncFile> SyncScan::loadState(const QString& statePath)
{
    if (!QFileInfo::exists(statePath))
        return std::nullopt;
    const PooledUserFiles::Read read = PooledUserFiles::readNow(statePath, SyncFile::maxBytes, "sync");
    ErrorKind kind = read.error;
    std::optional<SyncFile> file;
    if (kind == ErrorKind::none)
        file = SyncFile::fromJson(read.bytes, &kind);
    if (!file)
        Console::line(
            QStringLiteral("sync: cannot read %1 (%2); this computer starts its file again").arg(statePath, why(kind)));
    return file;
}

SyncScan::Outcome SyncScan::run(const QString& folder, const SyncFile& own, bool write, const QString& statePath,
                                bool read)
{
    Outcome outcome;
    // The write's problem is stored before the read, which sets a folder problem only where there
    // is none yet.
    if (write)
        outcome.folderProblem = this->write(folder, own, statePath);
    if (read)
        this->read(folder, own, outcome);
    return outcome;
}

// A failure to write the copy beside the record is logged but not returned; the result speaks of
// the folder alone. Without a folder that copy is all there is to write.
ErrorKind SyncScan::write(const QString& folder, const SyncFile& own, const QString& statePath)
{
    const QByteArray bytes = own.toJson();
    // The copy beside the record is the one this computer goes on from: the folder may be gone.
    if (!statePath.isEmpty())
        writeFile(statePath, bytes);
    if (folder.isEmpty())
        return ErrorKind::none;
    // A folder that is away is reported and not created.
    if (!QFileInfo(folder).isDir())
        return ErrorKind::folderNotFound;
    return writeFile(QDir(folder).filePath(SyncFile::fileName(own.machine)), bytes);
}

void SyncScan::read(const QString& folder, const SyncFile& own, Outcome& outcome)
{
    std::vector<SyncFile> files;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) {
        if (!folder.isEmpty() && outcome.folderProblem == ErrorKind::none)
            outcome.folderProblem = ErrorKind::folderNotFound;
        // With the folder away the cache is emptied, so its files are read afresh when it returns.
        // The merge below still runs, with this computer's file alone.
        m_seen.clear();
    } else {
        const QString ownName = SyncFile::fileName(own.machine);
        // Built anew and swapped in at the end, so files that have left the folder drop out of the
        // cache.
        std::map<QString, Seen> seen;
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            if (!SyncFile::isSyncFileName(name) || name == ownName)
                continue;
            const QString path = dir.filePath(name);
            struct stat info {};
            if (::stat(QFile::encodeName(path).constData(), &info) != 0)
                continue; // gone since it was listed
            const qint64 modifiedNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
            auto known = m_seen.find(name);
            Seen entry;
            // Time and size must both match. A damaged file is cached too, with its reason, so it
            // is neither parsed nor logged again until it changes, yet still counts as a problem
            // on each run.
            if (known != m_seen.end() && known->second.modifiedNs == modifiedNs && known->second.size == info.st_size) {
                entry = std::move(known->second);
            } else {
                // These figures were taken before the file is read. If it is replaced in between,
                // the older time is what gets cached, and the next run sees a difference and reads
                // again.
                entry.modifiedNs = modifiedNs;
                entry.size = info.st_size;
                const PooledUserFiles::Read bytes = PooledUserFiles::readNow(path, SyncFile::maxBytes, "sync");
                entry.why = bytes.error;
                if (entry.why == ErrorKind::none)
                    entry.file = SyncFile::fromJson(bytes.bytes, &entry.why);
                if (!entry.file && bytes.error == ErrorKind::none)
                    Console::line(QStringLiteral("sync: skipped %1: %2").arg(path, why(entry.why)));
            }
            if (entry.file)
                files.push_back(*entry.file);
            else if (outcome.fileProblem == ErrorKind::none) {
                // Only the first bad file in name order is reported; the others are still skipped.
                outcome.fileProblem = entry.why;
                outcome.problemFile = name;
            }
            seen.emplace(name, std::move(entry));
        }
        m_seen = std::move(seen);
    }
    outcome.elsewhere = elsewhere(files, own.machine, &outcome.elsewhereBy);
    // This computer's own file is the one in memory, not what the folder holds of it.
    files.push_back(own);
    outcome.merged = SyncMerge::merge(files);
}

// Files of one machine are folded together before anything is added up: two copies that both hold
// the same 40 knocks would otherwise count as 80.
RecordTally SyncScan::elsewhere(const std::vector<SyncFile>& files, const QString& self,
                                std::map<QString, RecordTally>* byPractice)
{
    std::map<QString, SyncFile> machines;
    for (const SyncFile& file : files) {
        // The caller leaves out its own file by name, but a file under another name can still
        // carry this computer's id.
        if (file.machine == self)
            continue;
        auto it = machines.find(file.machine);
        if (it == machines.end())
            machines.emplace(file.machine, file);
        else
            it->second = SyncMerge::fold(it->second, file);
    }
    RecordTally tally;
    for (const auto& [machine, file] : machines) {
        for (const SyncPractice& p : file.practices) {
            // A practice deleted in one machine's file adds nothing from that machine, though
            // another machine's knocks for it still count.
            if (p.deleted)
                continue;
            tally.add(p.knocks);
            // Keyed by the id the file uses; ids that were merged into one are brought together
            // later by the reader of this map.
            if (byPractice != nullptr)
                (*byPractice)[p.id].add(p.knocks);
        }
    }
    return tally;
}

} // namespace klb
