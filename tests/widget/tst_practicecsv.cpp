/*
 * Runs CSV transfers against a record the test fills and held files, whose writes are logged and
 * whose reads the test answers itself. init gives each data row a new navigator, book and
 * transfer, with 功德 already holding 30 knocks on 2026-12-15. An export is judged by the bytes of
 * its one logged call, an import by the tallies, the book's names and the notice or dialog. The
 * transfer asks for the chosen practice through a lambda over m_chosen, so a test sets that before
 * it starts a transfer.
 */
#include "csvtransfer.h"
#include "dialogoverlay.h"
#include "fakes.h"
#include "homefixture.h"
#include "myapp.h"
#include "navigator.h"
#include "noticeoverlay.h"
#include "partsrecord.h"
#include "practicebook.h"
#include "practicecsv.h"

#include <QTest>

using namespace klb;
using namespace klb::test;

// The CSV export and import with several practices: of the practice chosen or of all of them, a
// date,practice,knocks file into its practices by name after the dialog that lists those to be made.
class TestPracticeCsv final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exportOfTheChoice_data();
    void exportOfTheChoice();
    void twoColumnsIntoTheChoice_data();
    void twoColumnsIntoTheChoice();
    void namedFileAsksBeforeMakingPractices();
    void namedFileGoesByNameNotId();
    void namedFileRefusedWhole_data();
    void namedFileRefusedWhole();

private:
    QStringList names() const;

    PartsRecord m_record;
    HeldUserFiles m_files;
    std::unique_ptr<Navigator> m_nav;
    std::optional<CsvTransfer> m_transfer;
    std::unique_ptr<PracticeBook> m_book;
    QString m_chosen;
    // Filled by the book's add with the id of the second practice. It outlives a data row, so read
    // it only after add has run in the same row.
    QString m_nianfo;
};

// The record and the files are plain members that outlast a row, so what the last row left is
// cleared by hand; a leftover call would break the count of one in exportOfTheChoice.
void TestPracticeCsv::init()
{
    m_record.parts.clear();
    m_files.calls.clear();
    // namedFileRefusedWhole turns this off in its last row, so it is set again here.
    m_record.loaded = true;
    m_record.add(Practice::firstId, QDate(2026, 12, 15), 9, 30);
    m_nav = std::make_unique<Navigator>(&MyApp::theme);
    m_nav->resize(400, 700);
    m_nav->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_nav.get()));
    m_book = std::make_unique<PracticeBook>();
    m_transfer.emplace(*m_nav, m_record, m_files, m_nav.get());
    m_transfer->setPractices(*m_book, [this] { return m_chosen; });
    m_chosen.clear();
}

// The transfer was given the navigator, the book and a lambda on this object, so it goes before
// the other two.
void TestPracticeCsv::cleanup()
{
    m_transfer.reset();
    m_nav.reset();
    m_book.reset();
}

QStringList TestPracticeCsv::names() const
{
    QStringList out;
    for (const Practice& practice : m_book->practices())
        out << practice.name;
    return out;
}

// An empty chosen means 全部. The word nianfo is a key that the test swaps for the real id, as add
// hands that out only at run time.
void TestPracticeCsv::exportOfTheChoice_data()
{
    QTest::addColumn<bool>("several");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("one practice: as it always was") << false << QString() << QByteArray("date,knocks\n2026-12-15,30\n");
    QTest::newRow("全部: three columns, in the book's order, a comma quoted")
        << true << QString()
        << QByteArray(
               "date,practice,knocks\n2026-12-15,功德,30\n2026-12-01,\"念佛,早课\",7\n2026-12-16,\"念佛,早课\",2\n");
    QTest::newRow("one of several: its days alone")
        << true << QStringLiteral("nianfo") << QByteArray("date,knocks\n2026-12-01,7\n2026-12-16,2\n");
    QTest::newRow("功德 of several") << true << Practice::firstId << QByteArray("date,knocks\n2026-12-15,30\n");
}

void TestPracticeCsv::exportOfTheChoice()
{
    QFETCH(bool, several);
    QFETCH(QString, chosen);
    QFETCH(QByteArray, bytes);
    if (several) {
        QCOMPARE(m_book->add(QStringLiteral("念佛,早课"), &m_nianfo), PracticeNameProblem::none);
        // Added latest day first, while the expected bytes have 12-01 before 12-16, so the export
        // has to sort.
        m_record.add(m_nianfo, QDate(2026, 12, 16), 6, 2);
        m_record.add(m_nianfo, QDate(2026, 12, 1), 6, 7);
    }
    m_chosen = chosen == u"nianfo" ? m_nianfo : chosen;
    m_transfer->exportTo(QStringLiteral("/tmp/out.csv"));
    QCOMPARE(m_files.calls.size(), 1);
    QCOMPARE(m_files.calls[0].bytes, bytes);
    // One practice's file reads back whole, as it always has.
    if (!several || !chosen.isEmpty())
        QCOMPARE(CsvImport::read(bytes, QDate(2026, 12, 16)).error, QString());
}

// Both rows must land in 功德: once because it is chosen while 念佛 is current, once because nothing
// is chosen and it is current.
void TestPracticeCsv::twoColumnsIntoTheChoice_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("current");
    QTest::newRow("the practice chosen, not the current one") << Practice::firstId << QStringLiteral("nianfo");
    QTest::newRow("全部 chosen: the current one") << QString() << Practice::firstId;
}

// A date,knocks file goes into one practice: the chosen one, the current one under 全部.
void TestPracticeCsv::twoColumnsIntoTheChoice()
{
    QFETCH(QString, chosen);
    QFETCH(QString, current);
    QCOMPARE(m_book->add(QStringLiteral("念佛"), &m_nianfo), PracticeNameProblem::none);
    m_book->setCurrent(current == u"nianfo" ? m_nianfo : current);
    m_chosen = chosen;
    m_transfer->importFrom(QStringLiteral("/tmp/in.csv"));
    // The held request is answered here, and only then does the import have bytes to read.
    m_files.answer(ErrorKind::none, "date,knocks\n2026-12-10,5\n2026-12-15,40\n");
    QCOMPARE(m_record.tallyOf(Practice::firstId).on(QDate(2026, 12, 10)), 5);
    // The file's count is not added to the 30 held: the day ends at 40, not 70. The notice counts
    // what was gained, 5 on the new day and 40 - 30 = 10 here, so 15 over 2 days.
    QCOMPARE(m_record.tallyOf(Practice::firstId).on(QDate(2026, 12, 15)), 40);
    QVERIFY(m_record.tallyOf(m_nianfo).isEmpty());
    QCOMPARE(m_nav->notice()->text(), QStringLiteral("已导入 2 天，共 15 次"));
}

void TestPracticeCsv::namedFileAsksBeforeMakingPractices()
{
    QCOMPARE(m_book->add(QStringLiteral("念佛"), &m_nianfo), PracticeNameProblem::none);
    const PracticeCsv::Named named{
        {QStringLiteral("功德"), {{QDate(2026, 12, 10), 5}}},
        {QStringLiteral("礼拜"), {{QDate(2026, 12, 11), 3}}},
        {QStringLiteral("大悲咒"), {{QDate(2026, 12, 12), 21}}},
    };
    // 功德 is in the book already, so two of the three names are new and only those are listed, 大悲咒
    // ahead of 礼拜 although the map is written the other way round.
    m_transfer->takeNamed(named);
    DialogOverlay* dialog = m_nav->currentDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("导入功课"));
    QCOMPARE(dialog->message(), QStringLiteral("文件中有 2 项新功课，导入时将新建：大悲咒、礼拜"));
    // 取消: nothing made, nothing imported.
    QTest::mouseClick(dialogButton(dialog, QStringLiteral("取消")), Qt::LeftButton);
    QTRY_VERIFY(!m_nav->currentDialog());
    QCOMPARE(names(), (QStringList{QStringLiteral("功德"), QStringLiteral("念佛")}));
    QCOMPARE(m_record.tallyOf(Practice::firstId).on(QDate(2026, 12, 10)), 0);

    m_transfer->takeNamed(named);
    QTest::mouseClick(dialogButton(m_nav->currentDialog(), QStringLiteral("导入")), Qt::LeftButton);
    QTRY_VERIFY(!m_nav->currentDialog());
    // New practices go to the end of the book, in the order the dialog named them.
    QCOMPARE(names(), (QStringList{QStringLiteral("功德"), QStringLiteral("念佛"), QStringLiteral("大悲咒"),
                                   QStringLiteral("礼拜")}));
    QCOMPARE(m_record.tallyOf(Practice::firstId).on(QDate(2026, 12, 10)), 5);
}

// An id is no name: a file's "gongde" is a practice of that name, made, and 功德 keeps its days.
void TestPracticeCsv::namedFileGoesByNameNotId()
{
    m_transfer->takeNamed({{Practice::firstId, {{QDate(2026, 12, 10), 3}}}});
    DialogOverlay* dialog = m_nav->currentDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->message(), QStringLiteral("文件中有 1 项新功课，导入时将新建：%1").arg(Practice::firstId));
    QTest::mouseClick(dialogButton(dialog, QStringLiteral("导入")), Qt::LeftButton);
    QTRY_VERIFY(!m_nav->currentDialog());
    const Practice* made = m_book->findByName(Practice::firstId);
    QVERIFY(made);
    // The 3 knocks sit under the new practice's own id; were the key taken as an id, they would be
    // in 功德 instead.
    QCOMPARE(m_record.tallyOf(made->id).on(QDate(2026, 12, 10)), 3);
    QCOMPARE(m_record.tallyOf(Practice::firstId).on(QDate(2026, 12, 10)), 0);
    QCOMPARE(m_nav->notice()->text(), QStringLiteral("已导入 1 天，共 3 次"));
}

void TestPracticeCsv::namedFileRefusedWhole_data()
{
    QTest::addColumn<int>("practices");
    QTest::addColumn<QString>("badName");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("notice");
    // 功德 is in the book already, so 100 new names would make 101.
    QTest::newRow("over 100 practices in all") << 100 << QString() << true << "导入失败：功课最多 100 项";
    QTest::newRow("1 000 practices") << 1000 << QString() << true << "导入失败：功课最多 100 项";
    QTest::newRow("a name too long") << 1 << QString(21, QChar(u'念')) << true
                                     << QStringLiteral("导入失败：功课名称“%1”不可用").arg(QString(21, QChar(u'念')));
    QTest::newRow("a name with a direction mark")
        << 1 << QStringLiteral("\u202E念佛") << true << QStringLiteral("导入失败：功课名称“\u202E念佛”不可用");
    QTest::newRow("the record not read yet") << 1 << QString() << false << "导入失败：记录尚未读完，请稍后再试";
}

// Refused as a whole: no practice made, no day imported.
void TestPracticeCsv::namedFileRefusedWhole()
{
    QFETCH(int, practices);
    QFETCH(QString, badName);
    QFETCH(bool, loaded);
    QFETCH(QString, notice);
    m_record.loaded = loaded;
    // 功德 is known and its day is good, so an import that skipped just the bad part would leave 5
    // there and fail the last check.
    PracticeCsv::Named named{{QStringLiteral("功德"), {{QDate(2026, 12, 10), 5}}}};
    for (int i = 0; i < practices; ++i)
        named[QStringLiteral("功课%1").arg(i)] = {{QDate(2026, 12, 11), 1}};
    if (!badName.isEmpty())
        named[badName] = {{QDate(2026, 12, 11), 1}};
    m_transfer->takeNamed(named);
    QVERIFY(!m_nav->currentDialog());
    QCOMPARE(m_nav->notice()->text(), notice);
    QCOMPARE(m_book->count(), 1);
    QCOMPARE(m_record.tallyOf(Practice::firstId).on(QDate(2026, 12, 10)), 0);
}

QTEST_MAIN(TestPracticeCsv)
#include "tst_practicecsv.moc"
