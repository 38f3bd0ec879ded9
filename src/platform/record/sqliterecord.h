#pragma once

#include "clock.h"
#include "practicerecord.h"
#include "recordwriter.h"

namespace klb {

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

    void start();
    // Waits until every knock so far is written or cannot be (tests, benchmarks).
    void flush();
    bool isLoaded() const { return m_loaded; }
    // Whether the file has been opened, or found unreadable.
    bool hasOpened() const { return m_opened; }

    void addKnock() override;
    const RecordTally& tally() const override { return m_tally; }
    QDate today() const override;
    StoreHealth health() const override { return m_health; }
    QString problem() const override { return m_problem; }
    QString filePath() const override { return m_path; }
    void clear() override;
    void setAsideAndStartNew() override;

private:
    void loaded(RecordTally&& history);
    void outcome(RecordWriter::Outcome outcome, const QString& reason);
    void setHealth(StoreHealth health, const QString& problem);

    const QString m_path;
    const Clock& m_clock;
    RecordTally m_tally;
    StoreHealth m_health = StoreHealth::ok;
    bool m_opened = false;
    QString m_problem;
    bool m_loaded = false;
    bool m_cleared = false;
    RecordWriter m_writer;
};

} // namespace klb
