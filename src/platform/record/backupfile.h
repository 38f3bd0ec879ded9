#pragma once

#include <QByteArray>
#include <QString>

namespace klb {

// One backup of the record, to be brought back: read without a change to it,
// and copied into the record's place.
class BackupFile final {
public:
    struct Placed {
        bool done = false;
        // Where the record it replaced is kept ("" when there was none).
        QString keptAs;
        QString error;
    };

    // A preference file is a few dozen bytes; anything far bigger is not one.
    static constexpr qint64 maxPreferenceBytes = 1 << 20;

    // A descriptor of path opened for reading, or -1 (and why): never waits on
    // a FIFO or a device, and refuses anything but a regular file.
    static int openRegular(const QString& path, QString* reason);
    // At most limit bytes of a regular file, or a null array (and why) for a
    // bigger one or anything else.
    static QByteArray readRegular(const QString& path, qint64 limit, QString* reason);

    // The knocks in the backup at path, or -1 (and why) when it is not a
    // whole practice record of a schema this build reads.
    static qint64 total(const QString& path, QString* reason);

    // Copies the backup beside the record (the backup stays) and renames the
    // copy over the record, so that the record's name always holds a whole
    // file. Before that the record gets a second name: in backups/ as the
    // record before the restore when it was readable, else beside it as
    // unreadable; its log, if any, follows it there.
    static Placed putInPlace(const QString& backup, const QString& record, bool readable);

    // A test's fault point: with KOULINGBAN_TEST_HOLD_AT=point the process
    // says so on stderr and waits there until it is killed.
    static void holdIfAsked(const char* point);
};

} // namespace klb
