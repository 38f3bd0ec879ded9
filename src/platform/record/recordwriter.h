#pragma once

#include "recorddatabase.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace klb {

// The record's database on a thread of its own: it opens and reads the file,
// then writes the knocks handed to it in batches, one transaction per batch,
// holding them while writing fails. Callbacks run on the writer thread.
// Made with std::make_shared: its thread holds a share of it.
class RecordWriter final : public std::enable_shared_from_this<RecordWriter> {
public:
    enum class Outcome { read, unreadable, unwritable, writing };
    struct Callbacks {
        std::function<void(RecordContents&&)> loaded;
        // The reason for the console, the kind for people.
        std::function<void(Outcome, const QString& reason, ErrorKind kind)> outcome;
        // The day's backup, between two batches, once the file is open: "" or why not. It runs
        // even after the thread is let go, so it copies what it needs of its owner first.
        std::function<QString(RecordDatabase&, QDate)> backUp;
        std::function<void(QDate, const QString& error)> backedUp;
        // A restore's record as read, and the old file's new name; or why it was not restored.
        std::function<void(RecordContents&&, const QString& setAside, const QString& error, ErrorKind kind)> restored;
    };

    // How long stop() waits for the thread before it lets it go.
    static constexpr std::chrono::milliseconds defaultStopBound{5000};

    RecordWriter(QString path, Callbacks callbacks, std::chrono::milliseconds stopBound = defaultStopBound);
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Starts the thread, which opens and reads the file. Knocks may come before.
    // Before start().
    void setRetryAfter(std::chrono::milliseconds wait) { m_retryAfter = wait; }
    void start();
    bool isStarted() const { return m_thread.joinable(); }
    // All in the same transaction, after what was handed over before.
    void add(RecordBatch batch);
    void clear();
    // After the day's backup, if one is asked for (backUp) before it.
    void removePractice(const QString& id);
    void setAsideAndStartNew();
    // Asks for the backup of day; knocks handed over before it are in it.
    void backUp(QDate day);
    // Makes a copy of the backup at from the record, the file as it is set
    // aside. Knocks handed over before go to the old file while it can be
    // read, those after to the new one.
    void restore(QString from);
    // Waits until everything handed over so far is written, or cannot be.
    void flush();
    // Writes what is waiting and ends the thread, waiting for it at most the
    // stop bound (then twice that for a callback under way); past that it lets
    // the thread go, calls no callback any more and returns false.
    bool stop();

private:
    using Work = RecordBatch;
    // The file as the thread last found it.
    enum class FileState { unopened, ready, failing, unreadable };
    // What the thread does next, decided under the mutex from the requests and the file's state.
    enum class Step { restore, open, backUp, write, wait, finish };

    bool hasWork() const;
    Step next() const;
    void run();
    // Each step is entered and left holding the lock, which it lets go while it works; false
    // ends the thread.
    void restoreStep(std::unique_lock<std::mutex>& lock);
    bool openStep(std::unique_lock<std::mutex>& lock);
    Outcome openAndRead(bool startNew, RecordContents* contents, QString* reason);
    void backUpStep(std::unique_lock<std::mutex>& lock);
    bool writeStep(std::unique_lock<std::mutex>& lock);
    void restoreNow(const Work& before, const QString& from);
    void report(Outcome outcome, const QString& reason, ErrorKind kind);
    // Runs a callback unless the thread has been let go.
    template <typename Callback, typename... Args>
    void call(const Callback& callback, Args&&... args)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_abandoned || !callback)
                return;
            ++m_calling;
        }
        callback(std::forward<Args>(args)...);
        std::lock_guard lock(m_mutex);
        --m_calling;
        m_idle.notify_all();
    }

    RecordDatabase m_db;
    const Callbacks m_callbacks;
    const std::chrono::milliseconds m_stopBound;
    std::chrono::milliseconds m_retryAfter{1000};

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    Work m_pending;
    QDate m_backupDay;
    QString m_restoreFrom;
    Work m_restoreBefore;
    bool m_backupWaited = false;
    bool m_startNew = false;
    bool m_stop = false;
    bool m_busy = false;
    FileState m_file = FileState::unopened;
    bool m_finished = false;
    bool m_abandoned = false;
    int m_calling = 0;
    std::thread m_thread;
};

} // namespace klb
