#pragma once

#include "backupshelf.h"
#include "poolqueue.h"

#include <QThreadPool>

#include <optional>

namespace klb {

class Mailbox;

class PreferenceSlot;
class SqliteRecord;

// The backups in backups/ beside the record, and the records set aside beside
// it. Listing, tidying and the merit's files run on a thread of their own
// (no file there is opened in a way that waits); the record's restore on its
// writer.
class RecordBackupShelf final : public BackupShelf {
    Q_OBJECT

public:
    // A restored merit goes back through preferences.
    RecordBackupShelf(SqliteRecord& record, PreferenceSlot& preferences, QObject* parent = nullptr);
    ~RecordBackupShelf() override;
    Q_DISABLE_COPY_MOVE(RecordBackupShelf)

    void list(int from) override;
    void lookForLeftovers() override;
    void restore(const Backup& backup, bool withMerit) override;

    // The merit in a backup of the preference file, or nullopt (and why).
    static std::optional<qint64> creditIn(const QString& path, QString* reason);

private:
    struct Restoring {
        Backup backup;
        bool withMerit = false;
        qint64 credit = 0;
        // The merit the restore replaces, as it stood when it was asked for.
        std::optional<qint64> current;
    };

    void recordRestored(const QString& keptAs, ErrorKind error);
    void finish(ErrorKind error);

    SqliteRecord& m_record;
    PreferenceSlot& m_preferences;
    QString m_directory;
    std::optional<Restoring> m_restoring;
    bool m_looked = false;
    bool m_tidying = false;
    QThreadPool m_pool;
    // Jobs for the pool and their answers, through locks ThreadSanitizer sees.
    PoolQueue m_jobs{m_pool};
    Mailbox* m_replies;
};

} // namespace klb
