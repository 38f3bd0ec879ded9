#include "console.h"
#include "consolecapture.h"
#include "creditdata.h"
#include "inisettingsstore.h"
#include "plausiblerect.h"
#include "preferencefile.h"
#include "preferenceslot.h"
#include "preferencestore.h"
#include "recordstats.h"
#include "recordtally.h"
#include "settings.h"
#include "storefixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <future>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace klb;
using namespace klb::test;

namespace {

constexpr qint64 most = std::numeric_limits<qint64>::max();

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The credit a future brings, or nothing when it failed (or never came).
std::optional<qint64> awaited(QFuture<qint64> future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 5000))
        return std::nullopt;
    try {
        return future.result();
    } catch (const PreferenceError&) {
        return std::nullopt;
    }
}

} // namespace

// Preference files, settings and counts as someone other than this app left them: devices, FIFOs,
// files far too big, and numbers at the ends of their range.
class TestHostileFiles final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_dir.emplace();
        m_path = m_dir->filePath(QStringLiteral("preferences.json"));
        m_capture.into(&m_lines);
    }
    void cleanup() { m_capture.release(); }

    void onlySmallRegularFilesAreRead_data();
    void onlySmallRegularFilesAreRead();
    void hostileCredit_data();
    void hostileCredit();
    void failedSaveIsRetried();
    void countsSaturate_data();
    void countsSaturate();
    void hostileRectangles_data();
    void hostileRectangles();
    void consoleLineIsOneLine_data();
    void consoleLineIsOneLine();

private:
    std::optional<QTemporaryDir> m_dir;
    QString m_path;
    QStringList m_lines;
    ConsoleCapture m_capture;
};

void TestHostileFiles::onlySmallRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");
    QTest::newRow("a FIFO nobody writes to") << "fifo" << false;
    QTest::newRow("/dev/zero") << "zero" << false;
    QTest::newRow("one byte over 1 MiB") << "big" << false;
    QTest::newRow("exactly 1 MiB") << "bound" << true;
}

// Opening must never wait (a FIFO's open waits for a writer) nor read without end: anything but a
// small regular file is unreadable, left as it is, and the store says so instead of hanging.
void TestHostileFiles::onlySmallRegularFilesAreRead()
{
    QFETCH(QString, kind);
    QFETCH(bool, readable);
    const QByteArray head = R"({"koulingban.credit":7,"pad":")";
    const auto padded = [&](qint64 size) { return head + QByteArray(size - head.size() - 2, 'x') + "\"}"; };
    if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);
    else if (kind == u"zero")
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), m_path));
    else
        writeFile(m_path, padded(PreferenceFile::maxBytes + (kind == u"big" ? 1 : 0)));

    // Off this thread, so a read that hangs fails the test instead of stopping it.
    std::promise<QString> done;
    std::future<QString> outcome = done.get_future();
    std::thread reader([&done, path = m_path] {
        PreferenceFile file(path);
        try {
            file.load();
            done.set_value(QString());
        } catch (const std::exception& error) {
            done.set_value(QString::fromUtf8(error.what()));
        }
    });
    const bool finished = outcome.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!finished) {
        // A writer lets the blocked open through.
        const int unblock = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
        if (unblock >= 0)
            ::close(unblock);
    }
    reader.join();
    QVERIFY2(finished, "reading the preference file hung");
    const QString error = outcome.get();
    QVERIFY2(error.isEmpty() == readable, qPrintable(error));

    PreferenceSlot slot(PreferenceFile::backend(m_path));
    const std::optional<qint64> credit = awaited(CreditData::load(slot));
    QCOMPARE(credit.has_value(), readable);
    if (readable)
        QCOMPARE(*credit, 7);
    else
        QVERIFY(!slot.openError().isEmpty());
    // Nothing was written over it.
    const QFileInfo after(m_path);
    if (kind == u"fifo")
        QVERIFY(!after.isFile() && after.exists());
    else if (kind == u"big")
        QCOMPARE(after.size(), PreferenceFile::maxBytes + 1);
}

void TestHostileFiles::hostileCredit_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<std::optional<qint64>>("read");       // nothing: refused
    QTest::addColumn<std::optional<qint64>>("afterKnock"); // nothing: the knock is refused too
    const std::optional<qint64> refused;
    QTest::newRow("the largest count stays the largest")
        << QByteArray(R"({"koulingban.credit":9223372036854775807})") << std::optional(most) << std::optional(most);
    QTest::newRow("one below the largest")
        << QByteArray(R"({"koulingban.credit":9223372036854775806})") << std::optional(most - 1) << std::optional(most);
    QTest::newRow("2^63, past the largest")
        << QByteArray(R"({"koulingban.credit":9223372036854775808})") << refused << refused;
    QTest::newRow("1e300") << QByteArray(R"({"koulingban.credit":1e300})") << refused << refused;
    QTest::newRow("minus one") << QByteArray(R"({"koulingban.credit":-1})") << refused << refused;
    QTest::newRow("the smallest count") << QByteArray(R"({"koulingban.credit":-9223372036854775808})") << refused
                                        << refused;
}

// A count read from the file never wraps: the largest saturates, one past it or below zero is refused.
void TestHostileFiles::hostileCredit()
{
    QFETCH(QByteArray, stored);
    QFETCH(std::optional<qint64>, read);
    QFETCH(std::optional<qint64>, afterKnock);
    writeFile(m_path, stored);
    PreferenceSlot slot(PreferenceFile::backend(m_path));
    QCOMPARE(awaited(CreditData::load(slot)), read);
    QFuture<void> knock = CreditData::add(slot);
    QVERIFY(QTest::qWaitFor([&] { return knock.isFinished(); }, 5000));
    QCOMPARE(awaited(CreditData::load(slot)), afterKnock);
    // And so the next run reads it.
    slot.reopen();
    QCOMPARE(awaited(CreditData::load(slot)), afterKnock);
}

// A save that failed is tried again by itself: the folder that becomes writable gets the count
// without another knock, which might never come before a kill.
void TestHostileFiles::failedSaveIsRetried()
{
    GatedDisk disk;
    disk.results = {QStringLiteral("No space left on device"), QStringLiteral("No space left on device"), QString()};
    PreferenceFile store(m_path, nullptr, disk.writer(), std::chrono::milliseconds(10));
    const auto unblock = qScopeGuard([&disk] { disk.open(1000); });
    const QFuture<void> saved = store.setValue(QStringLiteral("credit"), 3);
    disk.open(3);
    QTRY_VERIFY(saved.isFinished());
    const auto writes = [&disk] {
        const QMutexLocker lock(&disk.mutex);
        return disk.written.size();
    };
    QTRY_COMPARE(writes(), 3);
    QTRY_VERIFY(!store.savingFails());
    QVERIFY(disk.lastWritten().contains(R"("koulingban.credit":3)"));
    // Said when it began to fail and when it worked again, not at each try.
    QCOMPARE(m_lines.size(), 2);
    QVERIFY(m_lines.last().contains(QStringLiteral("works again")));
}

void TestHostileFiles::countsSaturate_data()
{
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("second");
    QTest::addColumn<qint64>("sum");
    QTest::addColumn<qint64>("doubled"); // first, added to itself
    QTest::newRow("two large days") << most << qint64(1) << most << most;
    QTest::newRow("two halves and more") << most / 2 + 1 << most / 2 + 1 << most << most;
    QTest::newRow("small ones add up") << qint64(20) << qint64(22) << qint64(42) << qint64(40);
}

// Days of a record as a hostile file may hold them: the sums stop at the largest count.
void TestHostileFiles::countsSaturate()
{
    QFETCH(qint64, first);
    QFETCH(qint64, second);
    QFETCH(qint64, sum);
    QFETCH(qint64, doubled);
    const QDate today(2026, 5, 20);
    RecordTally tally;
    tally.add(today, 9, first);
    tally.add(today.addDays(-1), 9, second);
    QCOMPARE(tally.total(), sum);
    QCOMPARE(tally.hours[9], sum);
    const RecordStats stats = RecordStats::of(tally, today);
    QCOMPARE(stats.total, sum);
    QCOMPARE(stats.week, sum);
    RecordTally same;
    same.add(today, 9, first);
    same.add(tally);
    QCOMPARE(same.on(today), doubled);
}

void TestHostileFiles::hostileRectangles_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("kept");
    QTest::newRow("an ordinary one") << "@Rect(10 20 160 180)" << true;
    QTest::newRow("left at the largest int") << "@Rect(2147483647 0 160 180)" << false;
    QTest::newRow("width of the largest int") << "@Rect(-5 0 2147483647 180)" << false;
    QTest::newRow("the smallest int") << "@Rect(-2147483648 -2147483648 160 180)" << false;
    QTest::newRow("negative size") << "@Rect(10 20 -160 180)" << false;
}

// A rectangle from the settings file is used only when its width and height can be computed.
void TestHostileFiles::hostileRectangles()
{
    QFETCH(QString, stored);
    QFETCH(bool, kept);
    const QString path = m_dir->filePath(QStringLiteral("koulingban.conf"));
    writeFile(path, "[desktop]\nminiWindowGeometry=" + stored.toUtf8() + "\n");
    IniSettingsStore store(path);
    Settings settings(store);
    const std::optional<QRect> rect = settings.miniWindowGeometry();
    QCOMPARE(rect.has_value(), kept);
    if (rect)
        QVERIFY(isPlausibleRect(*rect));
}

void TestHostileFiles::consoleLineIsOneLine_data()
{
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("printed");
    QTest::newRow("plain") << QStringLiteral("叩灵板 ok") << QStringLiteral("叩灵板 ok");
    QTest::newRow("a new line in a file name")
        << QStringLiteral("cannot read a\nb") << QStringLiteral("cannot read a\\x0ab");
    QTest::newRow("a terminal's escape") << QStringLiteral("x\x1b[2Jy") << QStringLiteral("x\\x1b[2Jy");
    QTest::newRow("carriage return and tab") << QStringLiteral("a\r\tb") << QStringLiteral("a\\x0d\\x09b");
    QTest::newRow("C1 control and DEL") << QString(QChar(0x9b)) + QChar(0x7f) << QStringLiteral("\\x9b\\x7f");
}

// Whatever a file name or an answer puts in a line, it stays one line on the console.
void TestHostileFiles::consoleLineIsOneLine()
{
    QFETCH(QString, said);
    QFETCH(QString, printed);
    Console::line(said);
    QCOMPARE(m_lines, QStringList{printed});
}

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
