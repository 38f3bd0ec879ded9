/*
 * Replaces files by filling a temporary one beside the target, syncing it, renaming it over the
 * target and syncing the directory, in that order, so that the name never points at unsynced
 * bytes. writePrivate supplies only the filling and leaves the rest to writeWith, while write
 * relies on QSaveFile for the temporary file. Moving a file aside uses renames that refuse to
 * overwrite, with a way back if a companion cannot follow. Failures travel as text, and an empty
 * string means success.
 */
#include "durablefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace klb {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool exists(const QString& path)
{
    // A dangling symbolic link is a name that exists, too.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Never replaces what has the new name.
int renameNoReplace(const QString& from, const QString& to)
{
    // The kernel checks and renames in one step, so a file made by another process in between is
    // not overwritten; a taken name comes back as EEXIST.
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                    RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

QString syncDirectoryOf(const QString& dir, int* failed)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *failed = errno;
        return QStringLiteral("cannot open %1: %2").arg(dir, systemError(*failed));
    }
    QString error;
    if (::fsync(fd) != 0) {
        *failed = errno;
        error = QStringLiteral("cannot sync %1: %2").arg(dir, systemError(*failed));
    }
    ::close(fd);
    return error;
}

} // namespace

QString DurableFile::syncDirectory(const QString& dir)
{
    int ignored = 0;
    return syncDirectoryOf(dir, &ignored);
}

QString DurableFile::write(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A short write counts as a failure, and cancelling leaves path untouched.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return file.errorString();
    }
    // commit() syncs the data before its rename makes it the file.
    if (!file.commit())
        return file.errorString();
    // The rename itself is kept by syncing the directory, which QSaveFile does not do.
    return syncDirectory(QFileInfo(path).absolutePath());
}

QString DurableFile::writePrivate(const QString& path, const QByteArray& bytes)
{
    return writeWith(path, [&bytes](const QString& temporary) {
        QFile file(temporary);
        // The flush hands QFile's own buffer to the kernel: writeWith syncs through another
        // descriptor, which cannot reach bytes still held here. Opening the existing file keeps
        // its 0600 mode.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
            return file.errorString();
        return QString();
    });
}

QString DurableFile::writeWith(const QString& path, const std::function<QString(const QString& temporary)>& fill,
                               int* failed)
{
    int ignored = 0;
    int& code = failed ? *failed : ignored;
    // mkstemp makes the file 0600 and never opens one that exists.
    QByteArray name = QFile::encodeName(path) + ".tmp-XXXXXX";
    // The X's are overwritten in place, so name holds the real file name only after this call.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        code = errno;
        return QStringLiteral("cannot create a file beside %1: %2").arg(path, systemError(code));
    }
    const QString temporary = QFile::decodeName(name);
    // fill must write into this very file, not put another in its place: fd stays on the one made
    // above, and that is the one synced.
    QString error = fill(temporary);
    if (error.isEmpty() && ::fsync(fd) != 0) {
        code = errno;
        error = QStringLiteral("cannot sync %1: %2").arg(temporary, systemError(code));
    }
    ::close(fd);
    // Both names are in one directory, hence on one file system, where the rename swaps the file
    // in a single step.
    if (error.isEmpty() && ::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
        code = errno;
        error = QStringLiteral("cannot rename %1: %2").arg(temporary, systemError(code));
    }
    if (!error.isEmpty()) {
        ::unlink(name.constData());
        return error;
    }
    // path already has the new bytes here; an error means only that the rename may not survive a
    // power cut.
    return syncDirectoryOf(QFileInfo(path).absolutePath(), &code);
}

QString DurableFile::makePrivateDirectory(const QString& dir)
{
    // Cleaned so that the parent comes out right: for "/a/b/" it would be "/a/b" itself, for
    // "/a/b" it is "/a".
    const QString absolute = QDir::cleanPath(QDir(dir).absolutePath());
    const QFileInfo info(absolute);
    if (info.isDir())
        return {};
    // Parents come first, and the recursion ends at the nearest directory that exists, or at the
    // root.
    if (absolute != u'/') {
        if (QString error = makePrivateDirectory(info.absolutePath()); !error.isEmpty())
            return error;
    }
    // EEXIST is no failure yet, as another process may have just made the directory; the check
    // below tells it from a plain file.
    if (::mkdir(QFile::encodeName(absolute).constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("cannot create %1: %2").arg(absolute, systemError(errno));
    return QFileInfo(absolute).isDir() ? QString() : QStringLiteral("cannot create %1: not a directory").arg(absolute);
}

DurableFile::SetAside DurableFile::setAside(const QString& path, const QStringList& companions)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The first try has the bare time stamp, later ones end in -2 up to -99, for files set aside
    // within the same second.
    for (int attempt = 1; attempt < 100; ++attempt) {
        QString aside = path + QStringLiteral(".unreadable-") + stamp +
                        (attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString());
        // A name whose companions are taken would part the file from its log.
        bool taken = false;
        for (const QString& suffix : companions)
            taken = taken || exists(aside + suffix);
        if (taken)
            continue;
        if (const int error = renameNoReplace(path, aside); error != 0) {
            if (error == EEXIST)
                continue;
            return {{}, QStringLiteral("cannot move %1 aside: %2").arg(path, systemError(error))};
        }
        // The empty suffix stands for path itself, so the way back covers it too. If "-wal" has
        // moved and "-shm" fails, the main file and "-wal" both return to their old names.
        QStringList moved{QString()};
        for (const QString& suffix : companions) {
            if (!exists(path + suffix))
                continue;
            if (const int error = renameNoReplace(path + suffix, aside + suffix); error != 0) {
                // Apart from its log the file is not whole: put everything back as it was.
                for (const QString& back : moved)
                    renameNoReplace(aside + back, path + back);
                return {{}, QStringLiteral("cannot move %1 aside: %2").arg(path + suffix, systemError(error))};
            }
            moved << suffix;
        }
        if (const QString error = syncDirectory(QFileInfo(path).absolutePath()); !error.isEmpty())
            return {{}, error};
        return {aside, {}};
    }
    return {{}, QStringLiteral("no free name beside %1").arg(path)};
}

} // namespace klb
