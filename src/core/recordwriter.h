#pragma once

#include "recordtally.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

struct sqlite3;

namespace klb {

// The record's SQLite database, on a thread of its own: it opens and reads the
// file, then writes the knocks handed to it in batches, one transaction per
// batch. A file it cannot read is never written, renamed only on request.
// Callbacks run on the writer thread.
class RecordWriter final {
public:
    static constexpr int schemaVersion = 1;

    enum class Outcome { read, unreadable, unwritable, writing };
    struct Callbacks {
        std::function<void(RecordTally&&)> loaded;
        std::function<void(Outcome, const QString& reason)> outcome;
    };

    RecordWriter(QString path, Callbacks callbacks);
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Starts the thread, which opens and reads the file. Knocks may come before.
    void start();
    void add(QDate day, int hour);
    void clear();
    void setAsideAndStartNew();
    // Waits until everything handed over so far is written, or cannot be.
    void flush();

private:
    using Key = std::pair<QDate, int>;
    struct Work {
        std::map<Key, qint64> knocks;
        bool clear = false;
    };

    void run();
    bool open(QString* reason, Outcome* outcome);
    bool read(RecordTally* tally, QString* reason, Outcome* outcome);
    bool write(const Work& work, QString* reason);
    void closeDb(bool keepAsIs);
    bool setAside(QString* reason);
    void report(Outcome outcome, const QString& reason);

    const QString m_path;
    const Callbacks m_callbacks;
    sqlite3* m_db = nullptr;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    Work m_pending;
    bool m_startNew = false;
    bool m_stop = false;
    bool m_busy = false;
    bool m_opened = false;
    bool m_unreadable = false;
    bool m_failing = false;
    std::thread m_thread;
};

} // namespace klb
