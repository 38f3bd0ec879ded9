#pragma once

#include "clock.h"
#include "practicerecord.h"
#include "recordledger.h"
#include "recordwriter.h"

#include <QTimer>

#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace klb {

class Mailbox;

// The practice record in an SQLite file. Knocks count in memory at once and
// go to the file on the writer's thread; the file is opened and read only
// after start(), so it never holds up the first frame.
class SqliteRecord final : public PracticeRecord {
    Q_OBJECT

public:
    SqliteRecord(QString filePath, const Clock& clock, QObject* parent = nullptr);
    ~SqliteRecord() override;

    // Beside the preference file, in the user's data directory.
    static QString defaultFilePath();

    // Before start(): a backup of the record and of the preference file into
    // backups/ beside the record, at start and at each day's first knock.
    void keepDailyBackups(const QString& preferencePath);
    // Before start(): how long a record that cannot be opened or written waits to be tried again (a second;
    // tests make it short).
    void setRetryAfter(std::chrono::milliseconds wait);
    void start();
    // Waits until every knock so far is written or cannot be (tests, benchmarks).
    void flush();
    bool isLoaded() const override { return m_loaded; }
    // Whether the file has been opened, or found unreadable.
    bool hasOpened() const { return m_opened; }

    using PracticeRecord::addKnock;
    using PracticeRecord::importDays;
    void addKnock(const QString& practiceId) override;
    const RecordTally& tally() const override { return m_ledger.all(); }
    const RecordTally& tallyOf(const QString& practiceId) const override { return m_ledger.of(practiceId); }
    std::vector<Practice> practices() const override { return m_ledger.practices(); }
    void setPractices(const std::vector<Practice>& practices) override;
    void removePractice(const QString& practiceId) override;
    bool joinPractice(const QString& from, const QString& into) override;
    qint64 meritOf(const QString& practiceId) const override { return m_ledger.meritOf(practiceId); }
    void resetMeritOf(const QString& practiceId) override;
    void changeMeritOf(const QString& practiceId, qint64 by) override;
    bool takeBackKnock() override;
    QDate today() const override;
    int currentHour() const override { return m_clock.now().time().hour(); }
    StoreHealth health() const override { return m_health; }
    ErrorKind problem() const override { return m_problem; }
    QString filePath() const override { return m_path; }
    qint64 importDays(const std::map<QDate, qint64>& days, const QString& practiceId) override;
    void clear() override;
    void setAsideAndStartNew() override;

    // The last sittings as the file holds them, newest first: read at start or from a restored backup.
    const QList<SittingSummary>& sittingsRead() const { return m_ledger.sittingsRead(); }
    // A sitting that has ended, after those kept; written with the knocks, the oldest beyond
    // Sitting::keptSittings let go.
    void keepSitting(const SittingSummary& sitting);

    // Makes a copy of the backup at path the record, this one set aside under
    // a new name; knocks from now on go to the new one. Once it is read, or
    // cannot be (nothing changed then), restoreDone says so.
    void restoreFrom(const QString& path);

signals:
    // Where the record it replaced is kept ("" when none), and none when
    // done, else why not (the console has the detail); on the UI thread.
    void restoreDone(const QString& keptAs, klb::ErrorKind error);
    // A day's backup is done ("") or failed (why), on the UI thread.
    void backupMade(QDate day, const QString& error);

private:
    void loaded(RecordContents&& history);
    void outcome(RecordWriter::Outcome outcome, const QString& reason, ErrorKind kind);
    void setHealth(StoreHealth health, ErrorKind problem);
    void backUp(QDate day);
    void backedUp(QDate day, const QString& error);
    void restored(RecordContents&& contents, const QString& keptAs, const QString& error, ErrorKind kind);
    // changed() at local midnight, so that what shows today turns to the new day by itself.
    void followDay();

    const QString m_path;
    const Clock& m_clock;
    RecordLedger m_ledger;
    StoreHealth m_health = StoreHealth::ok;
    bool m_opened = false;
    ErrorKind m_problem = ErrorKind::none;
    bool m_loaded = false;
    bool m_cleared = false;
    // Set before the writer starts, read on its thread after.
    bool m_backups = false;
    QString m_preferencePath;
    QDate m_backupAsked;
    bool m_backupFailing = false;
    bool m_restoring = false;
    QDate m_day;
    // The day and hour of the last knock while it can still be taken back.
    std::optional<std::tuple<QString, QDate, int>> m_lastKnock;
    QTimer m_midnight;
    Mailbox* m_mailbox;
    std::shared_ptr<RecordWriter> m_writer;
};

} // namespace klb
