/*
 * Checks the file that holds the last sittings, from both sides: what SittingFile writes must come
 * back equal, and whatever else stands at its path must give a list without blocking or failing.
 * Each test prepares the path in a fresh folder and then reads through load(), which turns the
 * callback of SittingFile::load into a return value. Console lines are gathered in m_lines on the
 * way, so a test can also tell whether the user was told of a problem.
 */
#include "console.h"
#include "sittingfile.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>

using namespace klb;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(klb::SittingSummary)

namespace {

// Day and knock count are all that differ between sittings, enough to catch a wrong order or a
// mixed-up entry.
SittingSummary sittingAt(int day, qint64 knocks)
{
    return {QDateTime(QDate(2026, 12, day), QTime(6, 30), Qt::OffsetFromUTC, 8 * 3600), 754s, knocks,
            QStringLiteral("gongde")};
}

} // namespace

// The last sittings' file: what is kept reads back, and a file that is not ours reads as none, unblocked.
class TestSittingFile final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Replaces the folder, removing the old one with its contents, so no row finds the file of
        // the row before.
        m_dir.emplace();
        m_lines.clear();
        Console::setSink([this](const QString& line) { m_lines << line; });
    }
    // The sink captures this object, so it is taken out again after each test.
    void cleanup() { Console::setSink({}); }

    void keptReadsBack()
    {
        const QList<SittingSummary> kept{sittingAt(16, 108), sittingAt(15, 27), sittingAt(14, 1)};
        {
            // The second keep must replace the first, not add to it. The scope ends this writer
            // before load() reads with a SittingFile of its own.
            SittingFile file(path());
            file.keep({sittingAt(1, 5)});
            file.keep(kept);
        }
        QCOMPARE(load(), kept);
        QVERIFY(m_lines.isEmpty());
        // The app's own file: for its owner alone.
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(path()).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, 0600u);
    }

    void hostileFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // "fifo": a FIFO nobody writes; "none": no file
        QTest::addColumn<int>("sittings");
        QTest::addColumn<bool>("said");
        // A missing file is the normal first start and stays silent; a file that is there but
        // cannot be used as a whole is reported.
        QTest::newRow("no file") << QByteArray("none") << 0 << false;
        QTest::newRow("a FIFO nobody writes") << QByteArray("fifo") << 0 << true;
        QTest::newRow("not JSON") << QByteArray("\xff\xfe garbage") << 0 << true;
        QTest::newRow("an object, not a list") << QByteArray(R"({"start":1})") << 0 << true;
        // Only the first entry is good. The others fail one by one on the start, negative seconds,
        // a count beyond any integer, a count as text, a fraction of a second, an empty practice,
        // and two items that are not objects. They go without a console line.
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
        // Drops the comma after the last entry, which would make the whole list invalid JSON.
        many.chop(1);
        QTest::newRow("more than thirty") << many + ']' << int(Sitting::keptSittings) << false;
        QTest::newRow("too big to be ours") << QByteArray(SittingFile::maxBytes + 1, ' ') << 0 << true;
    }
    void hostileFiles()
    {
        QFETCH(QByteArray, bytes);
        if (bytes == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        } else if (bytes != "none") {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // The load has to come before the check of m_lines, since it is what produces them.
        QTEST(int(load().size()), "sittings");
        QTEST(!m_lines.isEmpty(), "said");
    }

private:
    QString path() const { return m_dir->filePath(QStringLiteral("sittings.json")); }
    QList<SittingSummary> load()
    {
        SittingFile file(path());
        std::optional<QList<SittingSummary>> read;
        file.load([&read](const QList<SittingSummary>& sittings) { read = sittings; });
        // On a timeout QTRY_VERIFY leaves with a bare return, which a function returning a list
        // cannot do; the lambda takes that return. The failure is recorded and an empty list goes
        // back.
        [&] { QTRY_VERIFY(read.has_value()); }();
        return read.value_or(QList<SittingSummary>{});
    }

    std::optional<QTemporaryDir> m_dir;
    QStringList m_lines;
};

QTEST_GUILESS_MAIN(TestSittingFile)
#include "tst_sittingfile.moc"
