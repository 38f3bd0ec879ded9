#include "durablefile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                    RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

} // namespace

QString DurableFile::syncDirectory(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("cannot open %1: %2").arg(dir, systemError(errno));
    const int synced = ::fsync(fd);
    QString error = synced == 0 ? QString() : QStringLiteral("cannot sync %1: %2").arg(dir, systemError(errno));
    ::close(fd);
    return error;
}

QString DurableFile::write(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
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

DurableFile::SetAside DurableFile::setAside(const QString& path, const QStringList& companions)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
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
