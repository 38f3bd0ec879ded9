// The CSV of several practices: the export of all of them read back as it was, and an import
// planned (the names it would create, or why not) and carried out into the book and the record.
#include "fakes.h"
#include "practicebook.h"
#include "practicecsv.h"

#include <QTest>

using namespace klb;
using namespace klb::test;

namespace {
// Given to each read as the current day. The rows in these tests are dated 2026-12-16 or earlier,
// so none lies in the future.
const QDate today(2026, 12, 16);
} // namespace

// Each test builds its own book and FakeRecord, so the tests share nothing but the fixed day and
// may run in any order.
class TestPracticeImport final : public QObject {
    Q_OBJECT

private slots:
    void exportOfAllReadsBack();
    void plan_data();
    void plan();
    void importIntoTheChosenOne();
    void importByName();
    void nothingImportedBeforeTheRead();
};

void TestPracticeImport::exportOfAllReadsBack()
{
    PracticeBook book;
    FakeRecord record;
    QString nianfo;
    QString quoted;
    QVERIFY(book.add(QStringLiteral("念佛"), &nianfo) == PracticeNameProblem::none);
    QVERIFY(book.add(QStringLiteral("大悲咒,\"早课\""), &quoted) == PracticeNameProblem::none);
    record.kept.add(QDate(2026, 12, 15), 9, 3);
    record.others[nianfo].add(QDate(2026, 12, 15), 9, 108);
    // Added after the 15th and with hour -1, yet the export puts this row first and shows no hour:
    // within a practice the rows go by day.
    record.others[nianfo].add(QDate(2026, 12, 14), -1, 7);
    record.others[quoted].add(QDate(2026, 12, 16), 9, 21);
    // With no id given, all practices are written, in the book's order. The name with a comma and
    // quotes must come out quoted, with each inner quote doubled, or it would not read back as one
    // field.
    const QByteArray csv = PracticeCsv::exportOf(book, record, QString());
    QCOMPARE(csv, QByteArray("date,practice,knocks\n2026-12-15,功德,3\n2026-12-14,念佛,7\n2026-12-15,念佛,108\n"
                             "2026-12-16,\"大悲咒,\"\"早课\"\"\",21\n"));
    const CsvImport::Result read = CsvImport::read(csv, today);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.names, (QStringList{"功德", "念佛", "大悲咒,\"早课\""}));
    QCOMPARE(PracticeCsv::namedOf(read), read.practices);
    // Only the days can be compared: the CSV has no hours, so those do not survive the round trip.
    QCOMPARE(read.practices.at(QStringLiteral("念佛")), record.others[nianfo].days);
    QCOMPARE(read.practices.at(QStringLiteral("功德")), record.kept.days);
    // Into a book that has them all, it creates none.
    QCOMPARE(PracticeCsv::plan(read, book).created, QStringList());
}

void TestPracticeImport::plan_data()
{
    QTest::addColumn<int>("have"); // practices in the book besides 功德: P1…
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<bool>("refused");
    QTest::newRow("two columns create nothing") << 0 << QByteArray("2026-12-15,3\n") << QStringList() << false;
    // The book holds P1 and P2. The full-width ｐ1 and the lower-case p2 must match them, otherwise
    // the import would create near-duplicates.
    QTest::newRow("known names, in another case and width")
        << 2 << QByteArray("2026-12-15,功德,3\n2026-12-15,ｐ1,3\n2026-12-15,p2,3\n") << QStringList() << false;
    // 礼拜 stands in two rows but is created once, at the place where it first appears; P1 is known
    // and is skipped.
    QTest::newRow("new ones in the file's order")
        << 1 << QByteArray("2026-12-15,礼拜,3\n2026-12-15,P1,3\n2026-12-15,念佛,3\n2026-12-16,礼拜,3\n")
        << QStringList{"礼拜", "念佛"} << false;
    // An id is no name: a file's "gongde" is a practice named so.
    QTest::newRow("a name that is an id") << 0 << QByteArray("2026-12-15,gongde,3\n") << QStringList{"gongde"} << false;
    // 97 and 功德 make 98, so two new names reach exactly 100, which is still allowed.
    QTest::newRow("up to a hundred in all")
        << 97 << QByteArray("2026-12-15,A,1\n2026-12-15,B,1\n") << QStringList{"A", "B"} << false;
    // 98 and three new names would make 101. The plan is refused as a whole: created stays empty
    // instead of listing the two that would fit.
    QTest::newRow("over a hundred in all")
        << 97 << QByteArray("2026-12-15,A,1\n2026-12-15,B,1\n2026-12-15,C,1\n") << QStringList() << true;
    QTest::newRow("a bad file") << 0 << QByteArray("2026-12-15,,1\n") << QStringList() << true;
}

void TestPracticeImport::plan()
{
    QFETCH(int, have);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, created);
    QFETCH(bool, refused);
    PracticeBook book;
    for (int i = 1; i <= have; ++i)
        QVERIFY(book.add(QStringLiteral("P%1").arg(i)) == PracticeNameProblem::none);
    FakeRecord record;
    const CsvImport::Result read = CsvImport::read(bytes, today);
    // The plan must pass on an error of the read as well as its own: the row with the empty name
    // fails in the read, the one over a hundred only here.
    const PracticeCsv::Plan planned = PracticeCsv::plan(read, book);
    QCOMPARE(planned.created, created);
    QCOMPARE(!planned.error.isEmpty(), refused);
    // Refused, the import changes nothing either.
    const int before = book.count();
    // The result is the number of knocks added, or negative when refused. The id is for rows
    // without a practice name.
    const qint64 added = PracticeCsv::import(read, book, record, Practice::firstId);
    QCOMPARE(added < 0, refused);
    // The count before the import was taken after planning, so this also fails if the plan had
    // already put its new names into the book.
    QCOMPARE(book.count(), before + int(created.size()));
    if (refused)
        QCOMPARE(record.tally().total(), 0);
}

void TestPracticeImport::importIntoTheChosenOne()
{
    PracticeBook book;
    FakeRecord record;
    QString nianfo;
    book.add(QStringLiteral("念佛"), &nianfo);
    const CsvImport::Result read = CsvImport::read("2026-12-15,3\n2026-12-16,5\n", today);
    // A file with two columns goes wholly into the practice given by id: 3 + 5 = 8.
    QCOMPARE(PracticeCsv::import(read, book, record, nianfo), 8);
    QCOMPARE(record.importedInto, nianfo);
    QCOMPARE(record.tallyOf(nianfo).total(), 8);
    QCOMPARE(record.tallyOf(Practice::firstId).total(), 0);
    // An id the book does not know is refused with -1, not turned into a new practice.
    QCOMPARE(PracticeCsv::import(read, book, record, QStringLiteral("no-such-practice")), -1);
}

void TestPracticeImport::importByName()
{
    PracticeBook book;
    FakeRecord record;
    QString nianfo;
    book.add(QStringLiteral("念佛"), &nianfo);
    const CsvImport::Result read =
        CsvImport::read("date,practice,knocks\n2026-12-15,念佛,3\n2026-12-15,礼拜,4\n2026-12-16,功德,5\n", today);
    // The names in the file win over the id passed in: of the 12 knocks, 念佛 gets only its own 3,
    // and 功德 gets 5 though it was not chosen.
    QCOMPARE(PracticeCsv::import(read, book, record, nianfo), 12);
    QCOMPARE(book.count(), 3);
    const Practice* created = book.findByName(QStringLiteral("礼拜"));
    QVERIFY(created);
    QCOMPARE(record.tallyOf(created->id).total(), 4);
    QCOMPARE(record.tallyOf(nianfo).total(), 3);
    QCOMPARE(record.tallyOf(Practice::firstId).total(), 5);
    // The same file again: no new practice, no knock more.
    QCOMPARE(PracticeCsv::import(read, book, record, nianfo), 0);
    QCOMPARE(book.count(), 3);
}

void TestPracticeImport::nothingImportedBeforeTheRead()
{
    PracticeBook book;
    FakeRecord record;
    record.loaded = false;
    const CsvImport::Result read = CsvImport::read("2026-12-15,礼拜,4\n", today);
    // Refused while the record is not loaded, and before the book is touched: 礼拜 is not created,
    // so the count stays at the one practice a new book has.
    QCOMPARE(PracticeCsv::import(read, book, record, Practice::firstId), -1);
    QCOMPARE(book.count(), 1);
}

QTEST_GUILESS_MAIN(TestPracticeImport)
#include "tst_practiceimport.moc"
