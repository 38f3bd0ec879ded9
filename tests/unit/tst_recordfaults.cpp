#include "fakes.h"
#include "recordbackup.h"
#include "recordfixtures.h"
#include "recordwriter.h"
#include "sqliterecord.h"

#include <QDir>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <linux/capability.h>
#include <mutex>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace klb;
using namespace klb::test;
using namespace std::chrono_literals;

namespace {

// This thread's (and the threads it starts from now on) power to open any file regardless of
// its owner and mode, which root has: without it, root meets another user's files as anyone does.
bool overridePermissions(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const auto bit = std::uint32_t{1} << (cap % 32);
        auto& set = data[cap / 32];
        set.effective = on ? set.effective | (bit & set.permitted) : set.effective & ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Files this process may not open: another user's as root, mode 000 otherwise.
bool denyAccess(const QStringList& paths)
{
    for (const QString& path : paths) {
        const QByteArray name = QFile::encodeName(path);
        if (::geteuid() == 0 ? ::chown(name.constData(), 65534, 65534) != 0 || ::chmod(name.constData(), 0600) != 0
                             : ::chmod(name.constData(), 0) != 0)
            return false;
    }
    return ::geteuid() != 0 || overridePermissions(false);
}

bool allowAccess(const QStringList& paths)
{
    for (const QString& path : paths) {
        const QByteArray name = QFile::encodeName(path);
        if ((::geteuid() == 0 && ::chown(name.constData(), 0, 0) != 0) || ::chmod(name.constData(), 0600) != 0)
            return false;
    }
    return true;
}

// Writes until the disk is full.
bool fill(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'x');
    while (file.write(block) == block.size() && file.flush()) {
    }
    return true;
}

// Knocks of another run, in WAL mode, closed as a quit leaves them (the log checkpointed and removed).
bool makeRecord(const QString& path, int knocks, const FakeClock& clock)
{
    SqliteRecord record(path, clock);
    record.setRetryAfter(std::chrono::milliseconds(20));
    record.start();
    for (int i = 0; i < knocks; ++i)
        record.addKnock();
    record.flush();
    return record.health() == StoreHealth::ok;
}

// A log that holds every knock, beside a record file the checkpoint never reached.
QByteArray knocksInTheLogOnly(const QString& path, int knocks)
{
    sqlite3* db = nullptr;
    QByteArray sql = "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                     "CREATE TABLE knocks (day TEXT NOT NULL, hour INTEGER NOT NULL, count INTEGER NOT NULL,"
                     " PRIMARY KEY (day, hour)) WITHOUT ROWID;"
                     "CREATE TABLE days (day TEXT NOT NULL PRIMARY KEY, count INTEGER NOT NULL) WITHOUT ROWID;"
                     "PRAGMA user_version = 2;";
    for (int i = 0; i < knocks; ++i)
        sql += "INSERT INTO knocks VALUES ('2026-12-15', 9, 1) ON CONFLICT DO UPDATE SET count = count + 1;";
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK &&
                    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok ? fileBytes(path + QStringLiteral("-wal")) : QByteArray();
}

} // namespace

class TestRecordFaults final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cannotSaveIsNotUnreadable_data();
    void cannotSaveIsNotUnreadable();
    void emptyRecordBesideItsLog_data();
    void emptyRecordBesideItsLog();
    void damagedFileIsNotChanged_data();
    void damagedFileIsNotChanged();
    void notARegularFile();
    void aThreadHeldUpByAFileIsLetGo();

private:
    std::unique_ptr<SqliteRecord> open();
    QStringList dataFiles() const { return QDir(m_place.data).entryList(QDir::Files | QDir::System); }

    RecordPlace m_place;
    FakeClock m_clock;
    QString m_mounted;
};

void TestRecordFaults::init()
{
    m_place.make();
    QVERIFY(QDir().mkpath(m_place.data));
}

void TestRecordFaults::cleanup()
{
    if (::geteuid() == 0)
        overridePermissions(true);
    if (!m_mounted.isEmpty())
        ::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH);
    m_mounted.clear();
    m_place.remove();
}

std::unique_ptr<SqliteRecord> TestRecordFaults::open()
{
    auto record = std::make_unique<SqliteRecord>(m_place.path, m_clock);
    record->setRetryAfter(std::chrono::milliseconds(20));
    record->start();
    if (!QTest::qWaitFor([&] { return record->hasOpened(); }, 10000))
        qWarning("the record never opened");
    return record;
}

void TestRecordFaults::cannotSaveIsNotUnreadable_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("knocks"); // while it lasts
    QTest::addColumn<ErrorKind>("problem");
    QTest::newRow("disk full") << "full" << 35 << ErrorKind::diskFull;
    QTest::newRow("disk full, no knock until space returns") << "full" << 0 << ErrorKind::diskFull;
    QTest::newRow("its log and index belong to another user") << "log" << 3 << ErrorKind::noWritePermission;
    QTest::newRow("the record belongs to another user") << "record" << 3 << ErrorKind::noReadPermission;
}

// A full disk, another user's files or an I/O error at start are a record that cannot be saved
// just now: knocks wait in memory, the file is tried again, and once it can be read every knock
// of the run goes to it. Only a file SQLite proves damaged is unreadable.
void TestRecordFaults::cannotSaveIsNotUnreadable()
{
    QFETCH(QString, fault);
    QFETCH(int, knocks);
    QFETCH(ErrorKind, problem);
    const QString filler = m_place.data + QStringLiteral("/filler");
    const QStringList log{m_place.path + QStringLiteral("-wal"), m_place.path + QStringLiteral("-shm")};
    if (fault == u"full") {
        if (::mount("tmpfs", QFile::encodeName(m_place.data).constData(), "tmpfs", 0, "size=256k,mode=0700") != 0)
            QSKIP("cannot mount a small tmpfs here");
        m_mounted = m_place.data;
    }
    QVERIFY(makeRecord(m_place.path, 20, m_clock));
    if (fault == u"log") {
        // As a run as another user (sudo) leaves them.
        sqlite3* db = nullptr;
        QVERIFY(sqlite3_open(QFile::encodeName(m_place.path).constData(), &db) == SQLITE_OK);
        QVERIFY(sqlite3_exec(db, "SELECT count(*) FROM knocks", nullptr, nullptr, nullptr) == SQLITE_OK);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
        QVERIFY(QFileInfo::exists(log[0]) && QFileInfo::exists(log[1]));
    }
    const QStringList denied = fault == u"log" ? log : QStringList{m_place.path};
    if (fault == u"full")
        QVERIFY(fill(filler));
    else
        QVERIFY(denyAccess(denied));
    const QByteArray before = fileBytes(m_place.path);

    auto record = open();
    QCOMPARE(record->health(), StoreHealth::cannotWrite);
    QCOMPARE(record->problem(), problem);
    for (int i = 0; i < knocks; ++i)
        record->addKnock();
    QCOMPARE(record->tally().total(), knocks);
    QVERIFY(!record->isLoaded());
    QCOMPARE(fileBytes(m_place.path), before);

    if (fault == u"full")
        QVERIFY(QFile::remove(filler));
    else
        QVERIFY(allowAccess(denied));
    QTRY_COMPARE_WITH_TIMEOUT(record->health(), StoreHealth::ok, 5000);
    QTRY_VERIFY(record->isLoaded());
    QCOMPARE(record->tally().total(), 20 + knocks);
    record->flush();
    record.reset();
    QCOMPARE(m_place.lines.filter(QStringLiteral("cannot save")).size(), 1);
    QCOMPARE(m_place.lines.filter(QStringLiteral("cannot read")).size(), 0);
    record = open();
    QTRY_VERIFY(record->isLoaded());
    QCOMPARE(record->tally().total(), 20 + knocks);
}

void TestRecordFaults::emptyRecordBesideItsLog_data()
{
    QTest::addColumn<bool>("missing"); // else no bytes
    QTest::newRow("an empty record") << false;
    QTest::newRow("no record") << true;
}

// SQLite takes a record of no pages for a new one and deletes its log: it is damaged, and left
// alone until the two are set aside together.
void TestRecordFaults::emptyRecordBesideItsLog()
{
    QFETCH(bool, missing);
    const QByteArray wal = knocksInTheLogOnly(m_place.path, 200);
    QVERIFY(wal.size() > 4096);
    if (missing)
        QVERIFY(QFile::remove(m_place.path));
    else
        QVERIFY(QFile::resize(m_place.path, 0));
    const QStringList files = dataFiles();

    auto record = open();
    QCOMPARE(record->health(), StoreHealth::cannotRead);
    QCOMPARE(record->problem(), ErrorKind::damaged);
    record->addKnock();
    record->addKnock();
    record->flush();
    QCOMPARE(dataFiles(), files);
    QCOMPARE(fileBytes(m_place.path + QStringLiteral("-wal")), wal);
    QCOMPARE(QFileInfo::exists(m_place.path), !missing);
    QCOMPARE(m_place.lines.filter(QStringLiteral("cannot read")).size(), 1);

    record->setAsideAndStartNew();
    QTRY_COMPARE(record->health(), StoreHealth::ok);
    record->flush();
    const QStringList aside = QDir(m_place.data).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
    QCOMPARE(aside.size(), 3); // the record (an empty stand-in where it was missing), its log and its index
    const QString asidePath = m_place.data + u'/' + aside.first();
    QCOMPARE(fileBytes(asidePath), QByteArray());
    QCOMPARE(fileBytes(asidePath + QStringLiteral("-wal")), wal);
    record.reset();
    record = open();
    QTRY_VERIFY(record->isLoaded());
    QCOMPARE(record->tally().total(), 2);
}

void TestRecordFaults::damagedFileIsNotChanged_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("the latest schema") << 2;
    QTest::newRow("an older schema, to be upgraded") << 1;
}

// The damage is found before anything is written: the file keeps every byte, no log or
// kept copy is made beside it.
void TestRecordFaults::damagedFileIsNotChanged()
{
    QFETCH(int, version);
    QByteArray sql = "CREATE TABLE knocks (day TEXT NOT NULL, hour INTEGER NOT NULL, count INTEGER NOT NULL,"
                     " PRIMARY KEY (day, hour)) WITHOUT ROWID;"
                     "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 199),"
                     " h(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM h WHERE x < 23)"
                     " INSERT INTO knocks SELECT date('2020-01-01', '+' || n || ' days'), x, 3 FROM d, h;";
    if (version == 2)
        sql += "CREATE TABLE days (day TEXT NOT NULL PRIMARY KEY, count INTEGER NOT NULL) WITHOUT ROWID;";
    sql += "PRAGMA user_version = " + QByteArray::number(version) + ';';
    QVERIFY(makeDatabaseFile(m_place.path, sql));
    QByteArray bytes = fileBytes(m_place.path);
    QVERIFY(bytes.size() > 8 * 4096);
    // A page in the middle of the knocks, torn.
    bytes.replace(4 * 4096, 4096, QByteArray(4096, '\xa5'));
    QVERIFY(putFile(m_place.path, bytes));
    const QStringList files = dataFiles();

    auto record = open();
    QCOMPARE(record->health(), StoreHealth::cannotRead);
    QCOMPARE(record->problem(), ErrorKind::damaged);
    record->addKnock();
    record->flush();
    record.reset();
    QCOMPARE(fileBytes(m_place.path), bytes);
    QCOMPARE(dataFiles(), files);
    QVERIFY(!QFileInfo::exists(m_place.backups()));
}

// A FIFO (whose open blocks until a writer comes) or a device is refused before it is opened.
void TestRecordFaults::notARegularFile()
{
    QVERIFY(::mkfifo(QFile::encodeName(m_place.path).constData(), 0600) == 0);
    auto record = open();
    QVERIFY(record->hasOpened());
    QCOMPARE(record->health(), StoreHealth::cannotRead);
    QCOMPARE(record->problem(), ErrorKind::notAFile);
    record->addKnock();
    record->flush();
    record.reset();
    QVERIFY(QFileInfo(m_place.path).isFile() == false && QFileInfo::exists(m_place.path));
    // On request it goes aside like any unreadable record.
    record = open();
    record->setAsideAndStartNew();
    QTRY_COMPARE(record->health(), StoreHealth::ok);
    record->addKnock();
    record->flush();
    QCOMPARE(queryFile(m_place.path, "SELECT sum(count) FROM knocks", true), 1);
}

// A file that blocks the writer's thread (here a backup step stuck on a FIFO) holds up a quit
// at most the stop bound; the thread, let go, calls nothing more and ends by itself once free.
void TestRecordFaults::aThreadHeldUpByAFileIsLetGo()
{
    const QString fifo = m_place.dir->filePath(QStringLiteral("blocking"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    std::atomic<bool> blocked = false;
    std::atomic<bool> freed = false;
    std::atomic<int> outcomes = 0;
    RecordWriter::Callbacks callbacks;
    callbacks.outcome = [&](RecordWriter::Outcome, const QString&, ErrorKind) { ++outcomes; };
    callbacks.backUp = [&](RecordDatabase&, QDate) {
        blocked = true;
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_CLOEXEC);
        ::close(fd);
        freed = true;
        return QString();
    };
    callbacks.backedUp = [&](QDate, const QString&) { ++outcomes; };
    auto writer = std::make_shared<RecordWriter>(m_place.path, callbacks, 200ms);
    writer->start();
    QTRY_COMPARE(outcomes.load(), 1);
    writer->add(RecordBatch::knock(Practice::firstId, QDate(2026, 12, 16), 9));
    writer->backUp(QDate(2026, 12, 16));
    QTRY_VERIFY(blocked);

    // Should stop() never come back, the FIFO is opened from here after a while so that the test ends.
    std::mutex mutex;
    std::condition_variable stopped;
    bool returned = false;
    bool hung = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!stopped.wait_for(lock, 20s, [&] { return returned; })) {
            hung = true;
            ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        }
    });
    const bool joined = writer->stop();
    {
        std::lock_guard lock(mutex);
        returned = true;
    }
    stopped.notify_all();
    watchdog.join();
    QVERIFY(!hung);
    QVERIFY(!joined);
    QVERIFY(m_place.lines.filter(QStringLiteral("held up by a file")).size() == 1);

    const std::weak_ptr<RecordWriter> left = writer;
    writer.reset();
    QVERIFY(!left.expired());
    const int before = outcomes;
    ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    QTRY_VERIFY(freed);
    QTRY_VERIFY(left.expired());
    QCOMPARE(outcomes.load(), before);
}

QTEST_GUILESS_MAIN(TestRecordFaults)
#include "tst_recordfaults.moc"
