/*
 * Puts a sittings.json into a temporary folder, has EarlierSittings read it, and checks both the
 * list that comes back and whether anything was said on the console. init() runs before each test
 * function and before each data row, so a row never meets the file another one left. path(),
 * write() and bytes() go through m_dir and need init() to have filled it first.
 */
#include "consolecapture.h"
#include "earliersittings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>

using namespace klb;
using klb::test::ConsoleCapture;
using namespace std::chrono_literals;

namespace {

SittingSummary sittingAt(int day, qint64 knocks)
{
    // Must agree with the JSON below: sittingAt(16, 108) is 2026-12-16T06:30:00 at 28800 s from
    // UTC, which is the +08:00 written there.
    return {QDateTime(QDate(2026, 12, day), QTime(6, 30), Qt::OffsetFromUTC, 8 * 3600), 754s, knocks,
            QStringLiteral("gongde")};
}

} // namespace

// The sittings an earlier build kept in sittings.json: what it wrote reads back, oldest first, and a
// file that is not ours reads as none, unblocked, and is said.
class TestEarlierSittings final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Replacing the folder deletes the previous one with all it held, a FIFO included.
        m_dir.emplace();
        // m_lines is not cleared here, yet rows that expect silence follow rows that expect a
        // line, so the test relies on the capture starting from an empty list.
        m_capture.into(&m_lines);
    }
    void cleanup() { m_capture.release(); }

    void writtenReadsBack()
    {
        // As the earlier build wrote them: newest first, compact.
        QVERIFY(write(R"([{"start":"2026-12-16T06:30:00+08:00","seconds":754,"knocks":108,"practice":"gongde"},)"
                      R"({"start":"2026-12-15T06:30:00+08:00","seconds":754,"knocks":27,"practice":"gongde"},)"
                      R"({"start":"2026-12-14T06:30:00+08:00","seconds":754,"knocks":1,"practice":"gongde"}])"));
        // The reverse of the order in the file; the knocks 1, 27 and 108 differ, so a wrong order
        // shows.
        const QList<SittingSummary> oldestFirst{sittingAt(14, 1), sittingAt(15, 27), sittingAt(16, 108)};
        const QByteArray before = bytes();
        QCOMPARE(EarlierSittings::read(path()), oldestFirst);
        QVERIFY(m_lines.isEmpty());
        // Only read: the file stays as it was.
        QCOMPARE(bytes(), before);
        // No such database exists here: only the folder of the given path matters.
        QCOMPARE(EarlierSittings::pathBeside(m_dir->filePath(QStringLiteral("practice-record.sqlite"))), path());
    }

    void hostileFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // "fifo": a FIFO nobody writes; "none": no file
        QTest::addColumn<int>("sittings");
        QTest::addColumn<bool>("said");
        QTest::newRow("no file") << QByteArray("none") << 0 << false;
        QTest::newRow("a FIFO nobody writes") << QByteArray("fifo") << 0 << true;
        QTest::newRow("not JSON") << QByteArray("\xff\xfe garbage") << 0 << true;
        QTest::newRow("an object, not a list") << QByteArray(R"({"start":1})") << 0 << true;
        // One good entry, six objects with one bad field each, and two values that are no objects:
        // the bad ones go without a word and do not cost the good one.
        QTest::newRow("bad entries left out")
            << QByteArray(R"([{"start":"2026-12-16T06:30:00+08:00","seconds":60,"knocks":3,"practice":"gongde"},)"
                          R"({"start":"yesterday","seconds":60,"knocks":3,"practice":"gongde"},)"
                          R"({"start":"2026-12-16T06:30:00+08:00","seconds":-1,"knocks":3,"practice":"gongde"},)"
                          R"({"start":"2026-12-16T06:30:00+08:00","seconds":60,"knocks":1e300,"practice":"gongde"},)"
                          R"({"start":"2026-12-16T06:30:00+08:00","seconds":60,"knocks":"3","practice":"gongde"},)"
                          R"({"start":"2026-12-16T06:30:00+08:00","seconds":60.5,"knocks":3,"practice":"gongde"},)"
                          R"({"start":"2026-12-16T06:30:00+08:00","seconds":60,"knocks":3,"practice":""},)"
                          R"(7, null])")
            << 1 << false;
        QByteArray many = "[";
        for (int i = 0; i < 40; ++i)
            many += R"({"start":"2026-12-16T06:30:00+08:00","seconds":60,"knocks":3,"practice":"gongde"},)";
        // Drops the last comma, which would make the list invalid JSON.
        many.chop(1);
        QTest::newRow("more than thirty") << many + ']' << int(Sitting::keptSittings) << false;
        QTest::newRow("too big to be ours") << QByteArray(EarlierSittings::maxBytes + 1, ' ') << 0 << true;
    }
    void hostileFiles()
    {
        QFETCH(QByteArray, bytes);
        if (bytes == "fifo") {
            // A plain open for reading would wait here for a writer, and the test would hang.
            QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        } else if (bytes != "none") {
            QVERIFY(write(bytes));
        }
        QTEST(int(EarlierSittings::read(path()).size()), "sittings");
        QTEST(!m_lines.isEmpty(), "said");
    }

private:
    QString path() const { return m_dir->filePath(QStringLiteral("sittings.json")); }
    bool write(const QByteArray& bytes) const
    {
        QFile file(path());
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    QByteArray bytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::optional<QTemporaryDir> m_dir;
    QStringList m_lines;
    // Declared after m_lines, so it is destroyed first, while the list it was given still exists.
    ConsoleCapture m_capture;
};

QTEST_GUILESS_MAIN(TestEarlierSittings)
#include "tst_earliersittings.moc"
