#pragma once

#include <QProcess>
#include <QString>

namespace klb {

// stress-ng's disk workers writing large blocks and syncing each, in a directory on the disk under
// test, until the loader goes.
class DiskLoader final {
public:
    explicit DiskLoader(QString directory);
    ~DiskLoader();
    Q_DISABLE_COPY_MOVE(DiskLoader)

    // Starts the workers and waits until they have put at least bytes on the disk; false (and why)
    // when stress-ng is missing or never gets that far.
    bool startBusy(qint64 bytes, QString* why);
    // What its processes have put on the disk so far (write_bytes in /proc/<pid>/io).
    qint64 written() const;

private:
    QString m_directory;
    QProcess m_process;
};

} // namespace klb
