#include "recordwriter.h"

#include "backupfile.h"
#include "console.h"

#include <utility>

namespace klb {

RecordWriter::RecordWriter(QString path, Callbacks callbacks, std::chrono::milliseconds stopBound)
    : m_db(std::move(path))
    , m_callbacks(std::move(callbacks))
    , m_stopBound(stopBound)
{
}

RecordWriter::~RecordWriter()
{
    // The last owner may be the thread itself, once it has been let go.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        stop();
    else if (m_thread.joinable())
        m_thread.detach();
}

void RecordWriter::start()
{
    // The thread shares the writer: if it is let go while a file blocks it, what it uses stays.
    if (!m_thread.joinable())
        m_thread = std::thread([self = shared_from_this()] { self->run(); });
}

bool RecordWriter::stop()
{
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable())
        return true;
    m_stop = true;
    m_wake.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + m_stopBound;
    if (m_idle.wait_until(lock, deadline, [this] { return m_finished; })) {
        lock.unlock();
        m_thread.join();
        return true;
    }
    // A file that blocks (a FIFO, a hung mount) must not keep the process from quitting: no
    // callback runs from now on, and the thread is let go with its own share of the writer.
    m_abandoned = true;
    const bool calling = !m_idle.wait_until(lock, deadline + m_stopBound, [this] { return m_calling == 0; });
    lock.unlock();
    Console::line(QStringLiteral("practice record: its thread is still held up by a file after %1 ms%2; the "
                                 "knocks it has not written are given up")
                      .arg(m_stopBound.count())
                      .arg(calling ? QStringLiteral(", inside a callback") : QString()));
    m_thread.detach();
    return false;
}

void RecordWriter::add(RecordBatch batch)
{
    {
        std::lock_guard lock(m_mutex);
        m_pending.merge(std::move(batch));
    }
    m_wake.notify_one();
}

void RecordWriter::clear()
{
    RecordBatch batch;
    batch.clear = true;
    add(std::move(batch));
}

void RecordWriter::removePractice(const QString& id)
{
    RecordBatch batch;
    batch.removed.insert(id);
    add(std::move(batch));
}

void RecordWriter::setAsideAndStartNew()
{
    {
        std::lock_guard lock(m_mutex);
        m_startNew = true;
    }
    m_wake.notify_one();
}

void RecordWriter::backUp(QDate day)
{
    {
        std::lock_guard lock(m_mutex);
        m_backupDay = day;
    }
    m_wake.notify_one();
}

void RecordWriter::restore(QString from)
{
    {
        std::lock_guard lock(m_mutex);
        m_restoreBefore.merge(std::exchange(m_pending, Work()));
        m_restoreFrom = std::move(from);
    }
    m_wake.notify_one();
}

void RecordWriter::flush()
{
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable())
        return;
    m_idle.wait(lock, [this] {
        return m_stop || (m_file != FileState::unopened && !m_busy && !m_startNew &&
                          (m_file == FileState::unreadable || m_file == FileState::failing ||
                           (!hasWork() && !m_backupDay.isValid() && m_restoreFrom.isEmpty())));
    });
}

bool RecordWriter::hasWork() const
{
    return !m_pending.isEmpty();
}

RecordWriter::Step RecordWriter::next() const
{
    if (!m_restoreFrom.isEmpty() && m_file != FileState::unopened && !m_stop)
        return Step::restore;
    // Opened once at start; again while it cannot be (until it is read), to write, or on request.
    if (!m_db.isOpen() && (m_startNew || m_file == FileState::unopened || m_file == FileState::failing ||
                           (m_file != FileState::unreadable && hasWork())))
        return Step::open;
    if (m_stop && (!hasWork() || !m_db.isOpen()))
        return Step::finish;
    // After the batch in hand, if any, so that knocks never wait behind more than one backup; before
    // a practice's rows go, so that the backup still has them.
    if (m_db.isOpen() && m_backupDay.isValid() && !m_stop &&
        (!hasWork() || m_backupWaited || !m_pending.removed.empty()))
        return Step::backUp;
    if (!m_db.isOpen() || !hasWork())
        return Step::wait;
    return Step::write;
}

void RecordWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (bool going = true; going;) {
        switch (next()) {
        case Step::restore:
            restoreStep(lock);
            break;
        case Step::open:
            going = openStep(lock);
            break;
        case Step::backUp:
            backUpStep(lock);
            break;
        case Step::write:
            going = writeStep(lock);
            break;
        case Step::wait:
            m_wake.wait(lock);
            break;
        case Step::finish:
            going = false;
            break;
        }
    }
    m_finished = true;
    m_idle.notify_all();
}

void RecordWriter::restoreStep(std::unique_lock<std::mutex>& lock)
{
    m_busy = true;
    const QString from = std::exchange(m_restoreFrom, QString());
    const Work before = std::exchange(m_restoreBefore, Work());
    lock.unlock();
    restoreNow(before, from);
    lock.lock();
    m_busy = false;
    m_idle.notify_all();
}

RecordWriter::Outcome RecordWriter::openAndRead(bool startNew, RecordContents* contents, QString* reason)
{
    bool unreadable = true;
    if (startNew && !m_db.setAside(reason))
        return Outcome::unreadable;
    if (!m_db.open(reason, &unreadable))
        return unreadable ? Outcome::unreadable : Outcome::unwritable;
    if (!m_db.read(contents, reason))
        return m_db.damaged() ? Outcome::unreadable : Outcome::unwritable;
    return Outcome::read;
}

bool RecordWriter::openStep(std::unique_lock<std::mutex>& lock)
{
    const bool startNew = m_startNew;
    const bool stopping = m_stop;
    m_busy = true;
    lock.unlock();
    QString reason;
    RecordContents contents;
    const Outcome outcome = openAndRead(startNew, &contents, &reason);
    // A file not read is not ours to touch: closed without a checkpoint into it.
    if (outcome != Outcome::read)
        m_db.close(true);
    else
        call(m_callbacks.loaded, std::move(contents));
    report(outcome, reason, outcome == Outcome::read ? ErrorKind::none : m_db.errorKind());
    lock.lock();
    m_busy = false;
    if (startNew)
        m_startNew = false;
    m_file = outcome == Outcome::read         ? FileState::ready
             : outcome == Outcome::unreadable ? FileState::unreadable
                                              : FileState::failing;
    m_idle.notify_all();
    if (m_file == FileState::failing && !m_stop)
        m_wake.wait_for(lock, m_retryAfter, [this] { return m_stop; });
    // Quitting: one last try for the knocks still waiting, then they are given up.
    return !(m_stop && !m_db.isOpen() && (stopping || m_file == FileState::unreadable || !hasWork()));
}

void RecordWriter::backUpStep(std::unique_lock<std::mutex>& lock)
{
    const QDate day = std::exchange(m_backupDay, QDate());
    m_backupWaited = false;
    m_busy = true;
    lock.unlock();
    const QString error = m_callbacks.backUp ? m_callbacks.backUp(m_db, day) : QString();
    call(m_callbacks.backedUp, day, error);
    lock.lock();
    m_busy = false;
    m_idle.notify_all();
}

bool RecordWriter::writeStep(std::unique_lock<std::mutex>& lock)
{
    Work work = std::exchange(m_pending, Work());
    m_backupWaited = m_backupDay.isValid();
    const bool stopping = m_stop;
    m_busy = true;
    lock.unlock();
    QString reason;
    const bool written = m_db.write(work, &reason);
    lock.lock();
    m_busy = false;
    const bool wasFailing = m_file == FileState::failing;
    m_file = written ? FileState::ready : FileState::failing;
    if (!written) {
        // Back in line ahead of what came meanwhile, less what a clear or removal since has dropped.
        work.merge(std::exchange(m_pending, Work()));
        m_pending = std::move(work);
    }
    // Said when it changes.
    if (written == wasFailing) {
        lock.unlock();
        report(written ? Outcome::writing : Outcome::unwritable, reason, written ? ErrorKind::none : m_db.errorKind());
        lock.lock();
    }
    m_idle.notify_all();
    if (!written && !m_stop)
        m_wake.wait_for(lock, m_retryAfter, [this] { return m_stop; });
    return written || !stopping;
}

void RecordWriter::restoreNow(const Work& before, const QString& from)
{
    QString reason;
    RecordContents contents;
    const bool wasOpen = m_db.isOpen();
    // The old file, while it is ours, gets every knock up to the restore; else they go to the new one.
    const bool written = !wasOpen || before.isEmpty() || m_db.write(before, &reason);
    ErrorKind kind = written ? ErrorKind::none : m_db.errorKind();
    BackupFile::Placed placed;
    if (written && BackupFile::total(from, &reason) < 0)
        kind = ErrorKind::damaged;
    else if (written) {
        m_db.close(!wasOpen);
        placed = BackupFile::putInPlace(from, m_db.path(), wasOpen);
        reason = placed.error;
        if (!placed.done)
            kind = ErrorKind::other;
    }
    const bool done = placed.done;
    bool unreadable = false;
    bool opened = false;
    if (done) {
        reason.clear();
        opened = m_db.open(&reason, &unreadable, true) && m_db.read(&contents, &reason);
        kind = opened ? ErrorKind::none : m_db.errorKind();
        if (!opened) {
            unreadable = true;
            m_db.close(true);
        }
    } else if (wasOpen && !m_db.isOpen()) {
        // Nothing changed: the file that was open is opened again, and not read again.
        QString ignored;
        m_db.open(&ignored, &unreadable, true);
    }
    {
        std::lock_guard lock(m_mutex);
        if (!wasOpen || !written) {
            // Ahead of what came meanwhile.
            Work again = before;
            again.merge(std::exchange(m_pending, Work()));
            m_pending = std::move(again);
        }
        if (done)
            m_file = opened ? FileState::ready : FileState::unreadable;
    }
    call(m_callbacks.restored, opened ? std::move(contents) : RecordContents(), placed.keptAs,
         opened ? QString() : reason, opened ? ErrorKind::none : kind);
    if (done)
        report(opened ? Outcome::read : Outcome::unreadable, reason, kind);
}

void RecordWriter::report(Outcome outcome, const QString& reason, ErrorKind kind)
{
    call(m_callbacks.outcome, outcome, reason, kind);
}

} // namespace klb
