#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace klb {

// Files that survive a crash or a power cut, and files that are never lost:
// the one way the stores and the exports put bytes on disk and move a file
// they cannot read out of the way.
class DurableFile final {
public:
    struct SetAside {
        QString path;  // the new name, when moved
        QString error; // why not, when nothing was moved
    };

    // Writes bytes to a temporary file beside path, syncs it, renames it over
    // path and syncs the directory (which must exist), so path holds either
    // the old bytes or the new ones. "" when done, else why not.
    static QString write(const QString& path, const QByteArray& bytes);

    // The same for the app's own files: the new file is readable by its owner
    // alone (0600), whatever the umask and whatever the old file's mode was.
    static QString writePrivate(const QString& path, const QByteArray& bytes);

    // Like writePrivate, for a writer that needs a file name: fill gets an
    // empty 0600 file beside path to write ("" when done, else why not), which
    // is then synced and renamed over path. A failed system call of its own
    // leaves its errno in failed.
    static QString writeWith(const QString& path, const std::function<QString(const QString& temporary)>& fill,
                             int* failed = nullptr);

    // Makes dir and any missing parent, each new one 0700 (as XDG asks of a
    // missing data directory); directories that exist are left as they are.
    static QString makePrivateDirectory(const QString& dir);

    // Renames path to path.unreadable-<time>[-n], never over anything that
    // exists, with each companion (a suffix such as "-wal") following it to
    // the same new name, and syncs the directory. A rename keeps every byte,
    // also of a file this process may not read.
    static SetAside setAside(const QString& path, const QStringList& companions = {});

    // Makes the entries of dir, a rename among them, survive a power cut.
    static QString syncDirectory(const QString& dir);
};

} // namespace klb
