#pragma once

#include "backupshelf.h"

#include <QThreadPool>

#include <optional>

namespace klb {

class PreferenceSlot;
class SqliteRecord;

// The backups in backups/ beside the record. Listing and reading a merit's
// backup run on a thread of their own; the record's restore on its writer.
class RecordBackupShelf final : public BackupShelf {
    Q_OBJECT

public:
    // A restored merit goes back through preferences.
    RecordBackupShelf(SqliteRecord& record, PreferenceSlot& preferences, QObject* parent = nullptr);
    ~RecordBackupShelf() override;
    Q_DISABLE_COPY_MOVE(RecordBackupShelf)

    void list() override;
    void restore(QDate day, bool withMerit) override;

    // The merit in a backup of the preference file, or nullopt (and why).
    static std::optional<qint64> creditIn(const QString& path, QString* reason);

private:
    struct Restoring {
        QDate day;
        bool withMerit = false;
        qint64 credit = 0;
    };

    void restoreRecord(const Restoring& restoring);
    void recordRestored(ErrorKind error);

    SqliteRecord& m_record;
    PreferenceSlot& m_preferences;
    QString m_directory;
    std::optional<Restoring> m_restoring;
    QThreadPool m_pool;
};

} // namespace klb
