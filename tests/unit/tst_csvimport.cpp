/*
 * Feeds whole CSV files as bytes to CsvImport::read and compares the days, the practices and the
 * message that come back. Files with two columns give result.days, files with three give
 * result.names and result.practices, and a failing file gives a message and no records. Expected
 * records are written as short text through daysOf, so a row shows input and outcome side by side.
 * The day taken as today is fixed and handed in, which keeps the range checks independent of the
 * machine's clock. A round trip through RecordTally::csv ties the reader to the export.
 */
#include "csvimport.h"
#include "recordtally.h"

#include <QTest>

using namespace klb;

namespace {

// The upper border of the accepted range: a row for 2026-12-17 is read, one for 2026-12-18 is
// refused.
const QDate today(2026, 12, 17);

// Gives text such as "2026-12-15=3 2026-12-16=108". std::map iterates in date order, so the order
// of lines in the file does not show here. An empty map gives an empty string, which is what the
// failing rows expect.
QString daysOf(const std::map<QDate, qint64>& days)
{
    QStringList out;
    for (const auto& [day, knocks] : days)
        out << day.toString(Qt::ISODate) + u'=' + QString::number(knocks);
    return out.join(u' ');
}

} // namespace

class TestCsvImport final : public QObject {
    Q_OBJECT

private slots:
    void named_data();
    void named();
    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("days");  // when read
        QTest::addColumn<QString>("error"); // else the message, naming the line

        QTest::newRow("our export") << QByteArray("date,knocks\n2026-12-15,3\n2026-12-16,108\n")
                                    << "2026-12-15=3 2026-12-16=108" << QString();
        // The literal is split after \xBF because a hex escape takes in every hex digit that
        // follows; joined, the "da" of "date" would become part of it.
        QTest::newRow("BOM and CRLF") << QByteArray("\xEF\xBB\xBF"
                                                    "date,knocks\r\n2026-12-15,3\r\n")
                                      << "2026-12-15=3" << QString();
        QTest::newRow("no header, no final newline") << QByteArray("2026-12-15,3") << "2026-12-15=3" << QString();
        QTest::newRow("trailing blank lines")
            << QByteArray("date,knocks\n2026-12-15,3\n\n\r\n") << "2026-12-15=3" << QString();
        QTest::newRow("spaces around fields, leading zeros")
            << QByteArray("date,knocks\n 2026-12-15 , 0007 \n") << "2026-12-15=7" << QString();
        QTest::newRow("today and 1900-01-01 are in range")
            << QByteArray("1900-01-01,1\n2026-12-17,1000000\n") << "1900-01-01=1 2026-12-17=1000000" << QString();
        // Of 3, 9 and 4 the result is 9: neither the sum, 16, nor the last line's value.
        QTest::newRow("a day twice keeps the larger")
            << QByteArray("2026-12-15,3\n2026-12-15,9\n2026-12-15,4\n") << "2026-12-15=9" << QString();
        // Sixteen digits, three of them leading zeros, still make exactly 1000000000000, so the
        // limit is on the value and not on the number of digits.
        QTest::newRow("the most a day holds, leading zeros before it")
            << QByteArray("2026-12-15,0001000000000000\n") << "2026-12-15=1000000000000" << QString();
        QTest::newRow("the Chinese header") << QByteArray("日期,次数\n2026-12-15,3\n") << "2026-12-15=3" << QString();
        // The last line ends in two empty cells and is still read as date and count; compare "a
        // fourth field" below, where the extra cell holds a 5 and the line is refused.
        QTest::newRow("a spreadsheet's file: quoted, slashes, blank lines, empty cells")
            << QByteArray("\"日期\",\"次数\"\r\n\r\n\"2026/2/1\",\"108\"\r\n \t \r\n2026/12/5 , \" 7 \",,\r\n")
            << "2026-02-01=108 2026-12-05=7" << QString();
        QTest::newRow("a quoted header") << QByteArray("\"date\",\"knocks\"\n\"2026-12-15\",3\n") << "2026-12-15=3"
                                         << QString();
        QTest::newRow("dashes without zeros") << QByteArray("2026-2-1,3\n") << "2026-02-01=3" << QString();
        QTest::newRow("a blank line inside")
            << QByteArray("2026-12-15,3\n\n2026-12-16,3\n") << "2026-12-15=3 2026-12-16=3" << QString();
        QTest::newRow("header only") << QByteArray("date,knocks\n") << "" << QString();
        // No bytes at all is no error: it reads as zero days, just like a header alone.
        QTest::newRow("empty file") << QByteArray() << "" << QString();

        const QString shape = QStringLiteral("应为“日期,次数”，如 2026-12-17,108");
        QTest::newRow("not a date") << QByteArray("date,knocks\n2026-12-15,3\nyesterday,4\n") << ""
                                    << QStringLiteral("第 3 行：") + shape;
        // Well formed, but February has no 30th, so the calendar is checked as well as the
        // pattern.
        QTest::newRow("no such day") << QByteArray("2026-02-30,4\n") << "" << QStringLiteral("第 1 行：") + shape;
        QTest::newRow("not a whole number")
            << QByteArray("2026-12-15,3.5\n") << "" << QStringLiteral("第 1 行：") + shape;
        // Three fields are a practice's days (see named()); four are no form at all.
        QTest::newRow("a fourth field") << QByteArray("2026-12-15,3,4,5\n") << ""
                                        << QStringLiteral("第 1 行：") + shape;
        QTest::newRow("no count") << QByteArray("date,knocks\n2026-12-15\n") << ""
                                  << QStringLiteral("第 2 行：") + shape;
        QTest::newRow("mixed separators") << QByteArray("2026/12-15,3\n") << "" << QStringLiteral("第 1 行：") + shape;
        QTest::newRow("three-digit month")
            << QByteArray("2026/012/15,3\n") << "" << QStringLiteral("第 1 行：") + shape;
        QTest::newRow("two-digit year") << QByteArray("26/12/15,3\n") << "" << QStringLiteral("第 1 行：") + shape;
        QTest::newRow("a quote left open")
            << QByteArray("\"2026-12-15,3\n") << "" << QStringLiteral("第 1 行：") + shape;
        QTest::newRow("text after a closing quote")
            << QByteArray("\"2026-12-15\"x,3\n") << "" << QStringLiteral("第 1 行：") + shape;
        // The quotes keep 1,080 together as one field, so the line has two fields and fails on its
        // count: a thousands separator is not accepted.
        QTest::newRow("a quoted comma is one field")
            << QByteArray("2026-12-15,\"1,080\"\n") << "" << QStringLiteral("第 1 行：") + shape;
        QTest::newRow("a header after the first line")
            << QByteArray("2026-12-15,3\ndate,knocks\n") << "" << QStringLiteral("第 2 行：") + shape;
        QTest::newRow("blank lines count in the line number")
            << QByteArray("2026-12-15,3\n\n\nnot,4\n") << "" << QStringLiteral("第 4 行：") + shape;
        QTest::newRow("in the future") << QByteArray("2026-12-15,3\n2026-12-18,1\n") << ""
                                       << QStringLiteral("第 2 行：2026-12-18 在今天之后");
        QTest::newRow("before 1900") << QByteArray("1899-12-31,1\n") << ""
                                     << QStringLiteral("第 1 行：1899-12-31 早于 1900 年");
        QTest::newRow("negative") << QByteArray("2026-12-15,-3\n") << "" << QStringLiteral("第 1 行：次数不能是负数");
        QTest::newRow("absurd") << QByteArray("2026-12-15,1000000000001\n") << ""
                                << QStringLiteral("第 1 行：一天超过 1000000000000 次");
        // This number does not fit a qint64. It must still get the message about the limit, as
        // 1000000000001 does, and not the one about the line's shape.
        QTest::newRow("absurd, too long to parse") << QByteArray("2026-12-15,99999999999999999999999999\n") << ""
                                                   << QStringLiteral("第 1 行：一天超过 1000000000000 次");
        // One byte over the limit and nothing but newlines, which would otherwise pass as blank
        // lines, so the size alone refuses it.
        QTest::newRow("over 10 MiB") << QByteArray(CsvImport::maxBytes + 1, '\n') << ""
                                     << QStringLiteral("文件超过 10 MiB，不是导出的记录");
        QTest::newRow("not UTF-8") << QByteArray("2026-12-15,3\n\xC4\xE3\xBA\xC3,1\n") << ""
                                   << QStringLiteral("文件不是 UTF-8 文本");
        // The length is given because the data holds NUL bytes; without it QByteArray would stop
        // at the first one.
        QTest::newRow("binary") << QByteArray("SQLite format 3\0\x10\x00", 19) << ""
                                << QStringLiteral("这是二进制文件，不是 CSV");
    }
    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, days);
        QFETCH(QString, error);
        const CsvImport::Result result = CsvImport::read(bytes, today);
        QCOMPARE(result.error, error);
        QCOMPARE(daysOf(result.days), days);
    }

    // What the export writes, the import reads back as it was.
    void exportReadsBack()
    {
        RecordTally tally;
        // About ten years of days, one for each step back from today, with counts running from 1
        // to 1000.
        for (int d = 0; d < 3653; ++d)
            tally.add(today.addDays(-d), d % 24, 1 + d % 1000);
        tally.add(today, -1, 5);
        // The extreme: a day of the most the import reads.
        tally.add(QDate(1900, 1, 1), -1, CsvImport::maxPerDay);
        // The same today closes the range here, and the newest day in the tally is that day, so
        // nothing exported counts as future.
        const CsvImport::Result result = CsvImport::read(tally.csv(), today);
        QCOMPARE(result.error, QString());
        QCOMPARE(result.days, tally.days);
    }
};

// Three columns: each practice's days by name; one bad line, or too many names, and nothing is read.
void TestCsvImport::named_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("practices"); // name: days; … when read
    QTest::addColumn<QString>("error");
    const QString shape = QStringLiteral("应为“日期,次数”，如 2026-12-17,108");
    // Which of the two shapes a message names depends on the form the file has already taken, not
    // on the bad line itself.
    const QString named = QStringLiteral("应为“日期,功课,次数”，如 2026-12-17,念佛,108");
    const QString badName = QStringLiteral("功课名称应为 1 到 20 个字，不含控制字符");
    const QString tooMany = QStringLiteral("导入后功课将超过 100 个，未导入任何记录");
    QTest::newRow("our export of all")
        << QByteArray("date,practice,knocks\n2026-12-15,功德,3\n2026-12-15,念佛,108\n2026-12-16,念佛,1\n")
        << "功德: 2026-12-15=3; 念佛: 2026-12-15=108 2026-12-16=1" << QString();
    QTest::newRow("the Chinese header, no header")
        << QByteArray("日期,功课,次数\n2026-12-15,礼拜,3\n") << "礼拜: 2026-12-15=3" << QString();
    QTest::newRow("no header") << QByteArray("2026-12-15,礼拜,3") << "礼拜: 2026-12-15=3" << QString();
    // The three spellings fold into one practice, shown under the first of them, Om. Its second
    // day has 4 and 2, and the larger is kept.
    QTest::newRow("one name by case, width and blanks")
        << QByteArray("2026-12-15,Om,3\n2026-12-16, ＯＭ ,4\n2026-12-16,oM,2\n") << "Om: 2026-12-15=3 2026-12-16=4"
        << QString();
    // Inside quotes a comma belongs to the name and a doubled quote stands for one.
    QTest::newRow("a quoted name with a comma and a quote")
        << QByteArray("2026-12-15,\"念佛,\"\"礼拜\"\"\",3\n") << "念佛,\"礼拜\": 2026-12-15=3" << QString();
    // The limit counts characters, not bytes: these 20 take 60 bytes in UTF-8.
    QTest::newRow("20 characters") << QByteArray("2026-12-15,") + QString(20, u'念').toUtf8() + ",3"
                                   << QString(20, u'念') + ": 2026-12-15=3" << QString();
    QTest::newRow("21 characters") << QByteArray("2026-12-15,") + QString(21, u'念').toUtf8() + ",3" << QString()
                                   << QStringLiteral("第 1 行：") + badName;
    QTest::newRow("an empty name") << QByteArray("date,practice,knocks\n2026-12-15, ,3\n") << QString()
                                   << QStringLiteral("第 2 行：") + badName;
    QTest::newRow("a control character") << QByteArray("2026-12-15,念\x01佛,3\n") << QString()
                                         << QStringLiteral("第 1 行：") + badName;
    // The three bytes are U+202E, an invisible character that changes text direction; it is
    // refused like a control character.
    QTest::newRow("a right-to-left override")
        << QByteArray("2026-12-15,\xE2\x80\xAE念佛,3\n") << QString() << QStringLiteral("第 1 行：") + badName;
    // The first line settles the form. After two columns a third is an error, and the message
    // names the two-column shape; the next row is the reverse.
    QTest::newRow("two columns, then three")
        << QByteArray("2026-12-15,3\n2026-12-16,念佛,3\n") << QString() << QStringLiteral("第 2 行：") + shape;
    QTest::newRow("three columns, then two")
        << QByteArray("2026-12-15,念佛,3\n2026-12-16,3\n") << QString() << QStringLiteral("第 2 行：") + named;
    // A header settles the form by itself, before any record has been read.
    QTest::newRow("the header of three, then two")
        << QByteArray("date,practice,knocks\n2026-12-16,3\n") << QString() << QStringLiteral("第 2 行：") + named;
    QTest::newRow("a bad count") << QByteArray("2026-12-15,念佛,x\n") << QString()
                                 << QStringLiteral("第 1 行：") + named;
    QByteArray hundred;
    QByteArray thousand;
    for (int i = 1; i <= 1000; ++i) {
        const QByteArray line = "2026-12-15,P" + QByteArray::number(i) + ",1\n";
        thousand += line;
        if (i <= 100)
            hundred += line;
    }
    // The expected text is left empty because a hundred names would be unwieldy; named() then
    // stops after comparing the sizes.
    QTest::newRow("a hundred names") << hundred << "" << QString();
    QTest::newRow("a thousand names") << thousand << QString() << tooMany;
    QTest::newRow("a hundred and one, the last bad anyway") << hundred + "2026-12-15,P101,1\n2026-12-15,P1,x\n"
                                                            << QString() << tooMany;
}

void TestCsvImport::named()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, practices);
    QFETCH(QString, error);
    const CsvImport::Result result = CsvImport::read(bytes, today);
    QCOMPARE(result.error, error);
    // Holds for failing rows too: days belongs to the two-column form and must stay empty here.
    QVERIFY(result.days.empty());
    if (!error.isEmpty()) {
        QVERIFY(result.practices.empty());
        return;
    }
    QVERIFY(result.named);
    // names gives the order and practices holds the days by name; equal sizes mean that neither
    // has an entry the other lacks, given that each name is looked up below.
    QCOMPARE(result.names.size(), qsizetype(result.practices.size()));
    if (practices.isEmpty())
        return;
    QStringList got;
    for (const QString& name : result.names)
        got << name + QStringLiteral(": ") + daysOf(result.practices.at(name));
    QCOMPARE(got.join(QStringLiteral("; ")), practices);
}

QTEST_GUILESS_MAIN(TestCsvImport)
#include "tst_csvimport.moc"
