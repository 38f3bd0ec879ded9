/*
 * Keeps the practice record in memory for the application and passes its changes to a
 * RecordWriter, which works on the database file in a thread of its own. A knock or an edit
 * changes m_ledger and goes to the writer as a RecordBatch, so counts are current before the disk
 * has them. The writer's results come back through the mailbox to loaded, outcome, backedUp and
 * restored. These keep m_loaded, m_restoring and m_health, which decide whether a join, an import
 * or a restore is accepted. Backups and the retry wait are set up before start().
 */
#include "sqliterecord.h"

#include "console.h"
#include "mailbox.h"
#include "preferencefile.h"
#include "recordbackup.h"

#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>

namespace klb {

SqliteRecord::SqliteRecord(QString filePath, const Clock& clock, QObject* parent)
    : PracticeRecord(parent)
    , m_path(std::move(filePath))
    , m_clock(clock)
    // Every callback from the writer's thread comes through the mailbox; none after the writer stops.
    , m_mailbox(new Mailbox(this))
    , m_writer(std::make_shared<RecordWriter>(
          m_path, RecordWriter::Callbacks{
                      .loaded =
                          [this](RecordContents&& read) {
                              // The contents are moved into the posted call and moved on again
                              // from there; without mutable the second move would be a copy.
                              m_mailbox->post(
                                  [this, history = std::move(read)]() mutable { loaded(std::move(history)); });
                          },
                      .outcome =
                          [this](RecordWriter::Outcome result, const QString& reason, ErrorKind kind) {
                              m_mailbox->post([this, result, reason, kind] { outcome(result, reason, kind); });
                          },
                      .backUp =
                          [this](RecordDatabase& db, QDate day) {
                              // Copied first: past the stop bound a file may hold this up after the record is gone.
                              const QString record = m_path;
                              const QString preferences = m_preferencePath;
                              return RecordBackup::make(db, record, preferences, day);
                          },
                      .backedUp =
                          [this](QDate day, const QString& error) {
                              m_mailbox->post([this, day, error] { backedUp(day, error); });
                          },
                      .restored =
                          [this](RecordContents&& read, const QString& aside, const QString& error, ErrorKind kind) {
                              if (!aside.isEmpty())
                                  Console::line(QStringLiteral("practice record: restored from a backup; the "
                                                               "record before it is kept as %1")
                                                    .arg(aside));
                              m_mailbox->post([this, contents = std::move(read), aside, error, kind]() mutable {
                                  restored(std::move(contents), aside, error, kind);
                              });
                          },
                  }))
{
    // Single shot, because followDay works out a new wait each time. Precise, because a coarse
    // timer may be off by 5 percent, 45 seconds in a quarter of an hour.
    m_midnight.setSingleShot(true);
    m_midnight.setTimerType(Qt::PreciseTimer);
    connect(&m_midnight, &QTimer::timeout, this, &SqliteRecord::followDay);
}

SqliteRecord::~SqliteRecord()
{
    // The callbacks hold this object's address, so the writer must stop before any member goes. It
    // first writes what is waiting, as far as the stop bound allows.
    m_writer->stop();
}

QString SqliteRecord::defaultFilePath()
{
    return QFileInfo(PreferenceFile::defaultFilePath()).absolutePath() + QStringLiteral("/practice-record.sqlite");
}

// Belongs before start(): the first backup is asked for there, and the writer's thread reads
// m_preferencePath without a lock.
void SqliteRecord::keepDailyBackups(const QString& preferencePath)
{
    m_backups = true;
    m_preferencePath = preferencePath;
}

void SqliteRecord::setRetryAfter(std::chrono::milliseconds wait)
{
    m_writer->setRetryAfter(wait);
}

void SqliteRecord::start()
{
    // Set first, so that followDay finds no new day and only arms the timer.
    m_day = today();
    followDay();
    m_writer->start();
    if (m_backups)
        backUp(today());
}

void SqliteRecord::backUp(QDate day)
{
    // Once a day: a failure waits for the next day, too.
    m_backupAsked = day;
    m_writer->backUp(day);
}

void SqliteRecord::backedUp(QDate day, const QString& error)
{
    // Only a change is logged: five failed days in a row give one line, and the success after them
    // one more. backupMade goes out each time.
    if (error.isEmpty()) {
        if (m_backupFailing)
            Console::line(QStringLiteral("practice record: the backup of %1 is made").arg(day.toString(Qt::ISODate)));
        m_backupFailing = false;
    } else if (!m_backupFailing) {
        m_backupFailing = true;
        Console::line(QStringLiteral("practice record: cannot back up %1: %2; counting goes on, tried again tomorrow")
                          .arg(m_path, error));
    }
    emit backupMade(day, error);
}

void SqliteRecord::flush()
{
    m_writer->flush();
}

QDate SqliteRecord::today() const
{
    return m_clock.now().date();
}

void SqliteRecord::followDay()
{
    const QDateTime now = m_clock.now();
    // Any difference counts, so a clock set back to yesterday is followed too.
    if (now.date() != m_day) {
        m_day = now.date();
        emit changed();
    }
    // At most a quarter of an hour: the timer's clock stops while the computer sleeps,
    // and a wake after midnight must not wait for the rest of a day.
    constexpr qint64 longest = qint64(15) * 60 * 1000;
    // Measured between two instants in the clock's own zone, so a day of 23 or 25 hours gives the
    // right wait.
    const qint64 untilMidnight = now.msecsTo(now.date().addDays(1).startOfDay(now.timeZone()));
    // One millisecond past midnight, so that the date has changed when the timer fires. At 23:50
    // the wait is 600001 ms; at noon it is cut to 900000, and the next shot works it out again.
    m_midnight.start(int(std::clamp<qint64>(untilMidnight + 1, 1, longest)));
}

void SqliteRecord::addKnock(const QString& practiceId)
{
    // The local day and hour of this moment, fixed now: a later change of
    // time zone or clock does not move it.
    const QDateTime now = m_clock.now();
    const QDate day = now.date();
    const int hour = now.time().hour();
    m_ledger.knock(practiceId, day, hour);
    // The changed() below also covers a day that began since the timer last fired; followDay then
    // has nothing to add.
    m_day = day;
    m_writer->add(RecordBatch::knock(practiceId, day, hour));
    m_lastKnock = {practiceId, day, hour};
    // A run that goes on past midnight gets the new day's backup from its first knock, as
    // followDay asks for none. Before start() nothing is asked, since start() does it.
    if (m_backups && day != m_backupAsked && m_writer->isStarted())
        backUp(day);
    emit changed();
}

void SqliteRecord::setPractices(const std::vector<Practice>& practices)
{
    m_ledger.setPractices(practices);
    RecordBatch batch;
    batch.practices = practices;
    m_writer->add(std::move(batch));
}

void SqliteRecord::removePractice(const QString& practiceId)
{
    m_ledger.remove(practiceId);
    // Taking this knock back later would send a count of -1 for a row that is gone.
    if (m_lastKnock && std::get<0>(*m_lastKnock) == practiceId)
        m_lastKnock.reset();
    // Its rows are in the day's backup before they go.
    if (m_backups && m_writer->isStarted())
        m_writer->backUp(today());
    // Queued after the backup request: the writer puts a waiting backup ahead of a batch with
    // removals. In the other order the rows could go first.
    m_writer->removePractice(practiceId);
    emit changed();
}

bool SqliteRecord::joinPractice(const QString& from, const QString& into)
{
    // Refused until the file's record is in the ledger, and while a restore may replace that file.
    // On false neither the ledger nor the writer has been touched.
    if (!m_loaded || m_restoring || m_health == StoreHealth::cannotRead || from == into || from == Practice::firstId ||
        into == Practice::firstId)
        return false;
    m_ledger.join(from, into);
    // The knock now counts under the other practice, so takeBackKnock must look for it there.
    if (m_lastKnock && std::get<0>(*m_lastKnock) == from)
        std::get<0>(*m_lastKnock) = into;
    RecordBatch batch;
    batch.joined.push_back({from, into});
    m_writer->add(std::move(batch));
    emit changed();
    return true;
}

void SqliteRecord::resetMeritOf(const QString& practiceId)
{
    if (practiceId == Practice::firstId)
        return;
    RecordBatch batch;
    // The flag is true for a reset; changeMeritOf sends false with the amount to add.
    batch.merits[practiceId] = {true, 0};
    m_ledger.changeMerit(practiceId, {true, 0});
    m_writer->add(std::move(batch));
}

void SqliteRecord::changeMeritOf(const QString& practiceId, qint64 by)
{
    // A change by 0 ends here, before it costs a transaction and a signal.
    if (practiceId == Practice::firstId || by == 0)
        return;
    RecordBatch batch;
    batch.merits[practiceId] = {false, by};
    m_ledger.changeMerit(practiceId, {false, by});
    m_writer->add(std::move(batch));
    emit changed();
}

bool SqliteRecord::takeBackKnock()
{
    if (!m_lastKnock || m_restoring)
        return false;
    // The stored day and hour are used, not the present ones: a knock at 23:59 taken back at 00:01
    // comes off the day before, hour 23. Emptying m_lastKnock means a second call returns false
    // until there is a new knock.
    const auto [practiceId, day, hour] = *std::exchange(m_lastKnock, std::nullopt);
    // Its row holds that knock, written or waiting: the count never goes below zero.
    m_ledger.knock(practiceId, day, hour, -1);
    m_writer->add(RecordBatch::knock(practiceId, day, hour, -1));
    emit changed();
    return true;
}

void SqliteRecord::keepSitting(const SittingSummary& sitting)
{
    // Unlike knocks, a sitting does not go through m_ledger here; the batch alone carries it.
    RecordBatch batch;
    batch.sittings << sitting;
    m_writer->add(std::move(batch));
}

qint64 SqliteRecord::importDays(const std::map<QDate, qint64>& days, const QString& practiceId)
{
    // The larger of two counts needs this record's own, all of it.
    if (!m_loaded || m_health == StoreHealth::cannotRead || m_restoring)
        return -1;
    RecordBatch batch;
    const qint64 total = m_ledger.importDays(days, practiceId, &batch);
    // An empty batch means the import added nothing: no write, no signal, and the last knock can
    // still be taken back.
    if (!batch.knocks.empty()) {
        m_lastKnock.reset();
        m_writer->add(std::move(batch));
        emit changed();
    }
    return total;
}

void SqliteRecord::clear()
{
    m_ledger.clear();
    m_lastKnock.reset();
    // The first read may still be on its way from the writer, with contents from before this
    // clear; loaded() passes the flag on so that they do not come back.
    m_cleared = true;
    m_writer->clear();
    emit changed();
}

void SqliteRecord::setAsideAndStartNew()
{
    m_lastKnock.reset();
    // A file that merely cannot be written stays in place: the writer holds its knocks and tries
    // again.
    if (m_health == StoreHealth::cannotRead)
        m_writer->setAsideAndStartNew();
}

void SqliteRecord::restoreFrom(const QString& path)
{
    // A restore needs a file that was read or found unreadable. With cannotWrite it is refused,
    // because the waiting knocks have to go into the old file before it is set aside.
    ErrorKind refused = ErrorKind::none;
    if (m_restoring)
        refused = ErrorKind::busy;
    else if (!m_writer->isStarted() || (!m_loaded && m_health != StoreHealth::cannotRead))
        refused = ErrorKind::notReadYet;
    else if (m_health == StoreHealth::cannotWrite)
        refused = m_problem; // why it cannot be saved just now
    if (refused != ErrorKind::none) {
        // Sent from the event loop, so this refusal does not reach the caller while it is still
        // inside restoreFrom.
        QMetaObject::invokeMethod(
            this, [this, refused] { emit restoreDone({}, refused); }, Qt::QueuedConnection);
        return;
    }
    // From here until restored() runs, joins, imports, taking back a knock and a second restore
    // are refused.
    m_restoring = true;
    m_ledger.setState(m_loaded, m_restoring);
    m_lastKnock.reset();
    // An unreadable file has none of this run's knocks: the restored one gets them.
    m_ledger.beginRestore(m_health == StoreHealth::cannotRead);
    m_writer->restore(path);
}

void SqliteRecord::restored(RecordContents&& contents, const QString& keptAs, const QString& error, ErrorKind kind)
{
    // Cleared before the signals below, so that a slot acting on them is not turned away as if the
    // restore still ran.
    m_restoring = false;
    if (kind != ErrorKind::none)
        Console::line(QStringLiteral("practice record: cannot restore a backup: %1").arg(error));
    if (kind == ErrorKind::none) {
        m_ledger.restored(std::move(contents));
        // Needed here as well: a restore over an unreadable file does not pass through loaded().
        m_loaded = true;
        // The clear was meant for the file now set aside, not for the restored one.
        m_cleared = false;
        emit changed();
        emit practicesRead();
    }
    // After a failure too, since restoreFrom began the restore in the ledger either way.
    m_ledger.endRestore();
    m_ledger.setState(m_loaded, m_restoring);
    // Comes last, after practicesRead: RecordSittings answers it by handing over the restored
    // sittings as a replacement.
    emit restoreDone(keptAs, kind);
}

void SqliteRecord::loaded(RecordContents&& history)
{
    // Can run more than once: the writer calls back after each opening that reads the file, such
    // as the new one after setAsideAndStartNew.
    m_loaded = true;
    // A clear since start-up has emptied the file too: what was read is gone.
    m_ledger.read(std::move(history), m_cleared);
    // Told before the signals, whose slots may ask for counts at once.
    m_ledger.setState(m_loaded, m_restoring);
    emit changed();
    emit practicesRead();
}

void SqliteRecord::outcome(RecordWriter::Outcome result, const QString& reason, ErrorKind kind)
{
    switch (result) {
    case RecordWriter::Outcome::read:
    case RecordWriter::Outcome::writing:
        if (m_health == StoreHealth::cannotWrite)
            Console::line(QStringLiteral("practice record: saving %1 works again").arg(m_path));
        setHealth(StoreHealth::ok, ErrorKind::none);
        break;
    case RecordWriter::Outcome::unreadable:
        if (m_health != StoreHealth::cannotRead)
            Console::line(QStringLiteral("practice record: cannot read %1: %2; it is left as it is, counting goes on")
                              .arg(m_path, reason));
        setHealth(StoreHealth::cannotRead, kind);
        break;
    case RecordWriter::Outcome::unwritable:
        // The writer reports each failed try to open, by default about one a second, so only the
        // first of a run is logged.
        if (m_health != StoreHealth::cannotWrite)
            Console::line(
                QStringLiteral("practice record: cannot save %1: %2; knocks are kept in memory").arg(m_path, reason));
        setHealth(StoreHealth::cannotWrite, kind);
        break;
    }
}

void SqliteRecord::setHealth(StoreHealth health, ErrorKind problem)
{
    m_opened = true;
    // Renewed even when the health stays the same: if a full disk turns into a missing permission,
    // no second healthChanged follows, but restoreFrom then refuses with the newer reason.
    m_problem = problem;
    if (health == m_health)
        return;
    m_health = health;
    emit healthChanged();
}

} // namespace klb
