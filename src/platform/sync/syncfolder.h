#pragma once

#include "poolqueue.h"
#include "syncedcounts.h"
#include "syncscan.h"

#include <QFileSystemWatcher>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <memory>

namespace klb {

class Clock;
class Mailbox;

// This computer's file in the sync folder and what it reads of the others'. Knocks change the file in
// memory; it is written a few seconds after the last one and at quit, and the folder is read at start, when
// it changes and once a minute, all on a thread of its own. A copy of the file beside the record is what this
// computer goes on from, so a folder that is gone or full loses nothing here.
class SyncFolder final : public SyncedCounts {
    Q_OBJECT

public:
    struct Options {
        QString machine;
        QString machineName;
        // This computer's file as kept beside its record.
        QString statePath;
        std::chrono::milliseconds writeDelay{3000};
        std::chrono::milliseconds lookAgain{60000};
    };

    SyncFolder(Options options, const Clock& clock, QObject* parent = nullptr);
    ~SyncFolder() override;
    Q_DISABLE_COPY_MOVE(SyncFolder)

    // "" turns it off: the folder is neither read nor written, and this computer's knocks are kept for when
    // it is turned on again.
    void setFolder(const QString& folder);
    QString folder() const { return m_folder; }
    QString machine() const { return m_own.machine; }
    QString machineName() const { return m_options.machineName; }
    // Whether this computer has a file yet; until then it brings what it has with join().
    bool hasJoined() const { return m_joined; }
    bool isLoaded() const { return m_loaded; }
    // What this computer has of each practice when it first joins: its name, knocks by day and hour, and merit.
    struct Joining {
        QString id;
        QString name;
        RecordTally knocks;
        qint64 merit = 0;
    };
    void join(const std::vector<Joining>& practices);
    // Once a run, with the record as read: knocks it holds from the days of this file's last write on that the
    // file lacks (a run killed before its write) are counted in, never taken away.
    void catchUp(const QString& practiceId, const RecordTally& record);
    // Writes what is waiting and waits for it, and for a write already on its way: at quit.
    void flush();

    std::optional<qint64> meritOf(const QString& practiceId) const override;
    const RecordTally& elsewhere() const override { return m_elsewhere; }
    void knocked(const QString& practiceId, QDate day, int hour) override;
    void reset(const QString& practiceId) override;
    void tookBack(const QString& practiceId, QDate day, int hour) override;
    void changeMerit(const QString& practiceId, qint64 by) override;
    RecordTally elsewhereOf(const QString& practiceId) const override;
    std::vector<Seen> practices() const override;
    QString standing(const QString& practiceId) const override { return m_merged.standing(practiceId); }
    std::vector<QString> membersOf(const QString& practiceId) const override { return m_merged.membersOf(practiceId); }
    void rename(const QString& practiceId, const QString& name) override;
    void remove(const QString& practiceId) override;
    std::vector<Computer> computers() const override;
    ErrorKind problem() const override { return m_problem; }
    QString problemFile() const override { return m_problemFile; }

signals:
    // The state beside the record has been read (or there was none).
    void loaded();
    // A read of the folder has been merged.
    void merged();

private:
    void stateLoaded(std::optional<SyncFile> state);
    void changedHere();
    void requestScan(bool write);
    void startScan();
    void scanned(const SyncFile& own, SyncScan::Outcome& outcome);
    void watch();
    // What this computer's file adds to the merit of that id, taken-back knocks left out.
    qint64 ownNet(const QString& standing) const;

    Options m_options;
    const Clock& m_clock;
    QString m_folder;
    SyncFile m_own;
    SyncMerged m_merged;
    // This computer's net totals as the last merge had them, by the id that stands.
    std::map<QString, qint64> m_mergedOwn;
    RecordTally m_elsewhere;
    std::map<QString, RecordTally> m_elsewhereBy;         // by the id as each file has it
    std::vector<std::tuple<QString, QDate, int>> m_early; // knocks before the state was read
    bool m_loaded = false;
    bool m_joined = false;
    bool m_everMerged = false;
    bool m_busy = false;
    bool m_again = false;
    bool m_writeWanted = false;
    bool m_dirty = false;
    ErrorKind m_problem = ErrorKind::none;
    QString m_problemFile;
    QTimer m_writeTimer;
    QTimer m_lookTimer;
    QFileSystemWatcher m_watcher;
    QThreadPool m_pool;
    PoolQueue m_jobs{m_pool};
    // Touched on the pool's thread only.
    std::shared_ptr<SyncScan> m_scan = std::make_shared<SyncScan>();
    Mailbox* m_answers;
};

} // namespace klb
