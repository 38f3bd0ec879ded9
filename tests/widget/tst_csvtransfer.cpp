/*
 * Drives CSV export and import through a file fake that holds each request until the test answers
 * it, so the state between request and answer can be checked. Each test row gets a navigator, a
 * record holding one day and a fresh transfer. A request lands in the fake's list of calls; the
 * answer comes back as a notice on the navigator and, after a successful import, as a signal. Two
 * further tests need no file answer: one measures how notices wrap, the other asks for the
 * dialogs' start folder under a temporary home.
 */
#include "csvtransfer.h"
#include "fakes.h"
#include "myapp.h"
#include "navigator.h"
#include "noticeoverlay.h"

#include <QDir>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace klb;
using namespace klb::test;

class TestCsvTransfer final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The transfer is built last because it takes the navigator, the record and the files by
        // reference. The 30 knocks recorded here are what the import row's total is measured
        // against.
        m_record.emplace();
        m_record->day = QDate(2026, 12, 16);
        m_record->loaded = true;
        m_record->kept.add(QDate(2026, 12, 16), 9, 30);
        m_files.emplace();
        m_nav = std::make_unique<Navigator>(&MyApp::theme);
        m_nav->resize(400, 700);
        m_transfer.emplace(*m_nav, *m_record, *m_files, m_nav.get());
    }
    void cleanup()
    {
        // Torn down in the reverse order of init(), so the transfer goes while the objects it
        // refers to still exist.
        m_transfer.reset();
        m_nav.reset();
        m_files.reset();
        m_record.reset();
    }

    // Nothing is said until the disk answers; then what it answered, in Chinese.
    void saidWhenTheAnswerComes_data()
    {
        QTest::addColumn<bool>("exporting");
        QTest::addColumn<ErrorKind>("error");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("notice");

        QTest::newRow("exported") << true << ErrorKind::none << QByteArray() << "已导出功德记录";
        QTest::newRow("disk full") << true << ErrorKind::diskFull << QByteArray() << "导出失败：磁盘已满";
        QTest::newRow("no write permission")
            << true << ErrorKind::noWritePermission << QByteArray() << "导出失败：没有写入权限";
        // The total counts what the import adds, not what the file holds: 16 December already has
        // 30, so 100 adds 70, and the new day adds 8, which makes 78 and not 108.
        QTest::newRow("imported") << false << ErrorKind::none << QByteArray("2026-12-16,100\n2026-12-01,8\n")
                                  << "已导入 2 天，共 78 次";
        QTest::newRow("a FIFO") << false << ErrorKind::notAFile << QByteArray() << "导入失败：不是普通文件";
        QTest::newRow("gone") << false << ErrorKind::notFound << QByteArray() << "导入失败：文件不存在";
        QTest::newRow("too big") << false << ErrorKind::tooBig << QByteArray() << "导入失败：文件太大";
        // Reading works here, but blank lines hold no record. The notice is therefore not a
        // failure, and no imported signal is expected either.
        QTest::newRow("empty") << false << ErrorKind::none << QByteArray("\n\n") << "没有可导入的记录";
    }
    void saidWhenTheAnswerComes()
    {
        QFETCH(bool, exporting);
        QFETCH(ErrorKind, error);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, notice);
        // The spy is attached before the request, so an emission at any point of the transfer is
        // counted. &* turns the optional into the plain pointer the spy needs.
        QSignalSpy imported(&*m_transfer, &CsvTransfer::imported);
        const QString path = QStringLiteral("/somewhere/功德记录.csv");
        if (exporting)
            m_transfer->exportTo(path);
        else
            m_transfer->importFrom(path);
        QCOMPARE(m_files->calls.size(), 1);
        QCOMPARE(m_files->calls[0].path, path);
        if (exporting)
            QCOMPARE(m_files->calls[0].bytes, m_record->kept.csv());
        // The request alone must change nothing the user sees; the notice may come only with
        // answer() below.
        QVERIFY(m_transfer->isBusy());
        QVERIFY(!m_nav->notice());
        m_files->answer(error, bytes);
        QVERIFY(!m_transfer->isBusy());
        QVERIFY(m_nav->notice());
        QCOMPARE(m_nav->notice()->text(), notice);
        // Exports, failures and the empty file expect no signal; among the rows, only the notice
        // that starts with 已导入 does.
        QCOMPARE(imported.size(), notice.startsWith(u"已导入") ? 1 : 0);
    }

    // A second press while one is under way is told to wait; an answer for another file is not this one's.
    void oneAtATime()
    {
        m_transfer->exportTo(QStringLiteral("/a.csv"));
        m_transfer->importFrom(QStringLiteral("/b.csv"));
        // The refused import never reached the files: the export is still the one call waiting.
        QCOMPARE(m_files->calls.size(), 1);
        QCOMPARE(m_nav->notice()->text(), QStringLiteral("正在导入或导出，请稍候"));
        // An answer is matched by its path, so this one must leave the export of /a.csv under way.
        emit m_files->written(QStringLiteral("/elsewhere.csv"), ErrorKind::none);
        QVERIFY(m_transfer->isBusy());
        m_files->answer();
        QCOMPARE(m_nav->notice()->text(), QStringLiteral("已导出功德记录"));
        m_transfer->importFrom(QStringLiteral("/b.csv"));
        // One call again, not two: the answered export has left the list, and the import now
        // accepted is at index 0.
        QCOMPARE(m_files->calls.size(), 1);
        QCOMPARE(m_files->calls[0].today, QDate(2026, 12, 16));
    }

    // Every notice wraps inside the window, whatever its length: none is cut at either end.
    void noticesWrapInsideTheWindow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << QStringLiteral("已导出功德记录");
        QTest::newRow("a long line error") << QStringLiteral(
            "导入失败：第 12 行：应为“日期,次数”，如 2026-12-17,108，日期可写作 2026/2/1，次数为不超过上限的整数");
        // Without spaces to break at, this text fits only if lines may also break inside a word.
        QTest::newRow("a long word") << QStringLiteral("导入失败：/home/someone/a-very-long-folder-name-without-any-"
                                                       "space/and-another-one/功德记录-2026-12-16.csv");
    }
    void noticesWrapInsideTheWindow()
    {
        QFETCH(QString, text);
        m_nav->showNotice(text);
        NoticeOverlay* notice = m_nav->notice();
        // The notice's geometry is in the navigator's coordinates, hence the comparison with
        // rect() and not with the window's place on the screen.
        QVERIFY(m_nav->rect().contains(notice->geometry()));
        // With the navigator 400 wide, the notice may take at most 376.
        QVERIFY(notice->width() <= m_nav->width() - 24);
        // Tall enough for every line the text needs at that width.
        const QRect needed = QFontMetrics(notice->font())
                                 .boundingRect(QRect(0, 0, notice->width() - 32, 10000), Qt::TextWrapAnywhere, text);
        // The text is measured at the notice's width less 32, so at most 344 px. The 10000 px of
        // height only keep the measurement from being limited.
        QVERIFY2(notice->height() >= needed.height(),
                 qPrintable(QStringLiteral("%1 px for %2 px").arg(notice->height()).arg(needed.height())));
        QVERIFY(notice->height() >= 48);
    }

    // Where the dialogs open: never the working directory, which a missing folder falls back to.
    void startFolder_data()
    {
        QTest::addColumn<bool>("documents");
        QTest::addColumn<QString>("lastUsed"); // "-": removed before asking
        QTest::addColumn<QString>("expected"); // under the fresh home
        QTest::newRow("a fresh home without Documents") << false << ""
                                                        << "";
        QTest::newRow("Documents when it is there") << true << ""
                                                    << "/Documents";
        QTest::newRow("the folder last used") << true << "/exports"
                                              << "/exports";
        // Documents is absent in this row too, so the answer must fall back to the home itself.
        QTest::newRow("the folder last used, since removed") << false << "-"
                                                             << "";
    }
    void startFolder()
    {
        QFETCH(bool, documents);
        QFETCH(QString, lastUsed);
        QFETCH(QString, expected);
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // On Linux, Qt looks up the Documents folder in user-dirs.dirs under the config directory.
        // Moving that into the temporary home keeps the settings of whoever runs the test out of
        // the result.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        if (documents)
            QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Documents"))));
        QString last;
        if (lastUsed == u"-") {
            // This path is built but no folder is made there, which is how a removed folder looks
            // to startFolder().
            last = home.filePath(QStringLiteral("gone"));
        } else if (!lastUsed.isEmpty()) {
            last = home.path() + lastUsed;
            QVERIFY(QDir().mkpath(last));
        }
        const QString chosen = CsvTransfer::startFolder(last);
        // The environment is put back before the comparison, because a failing QCOMPARE returns at
        // once and would leave later tests with the temporary home.
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
        // qgetenv() gives an empty array for an unset variable, and qputenv() would then leave it
        // set but empty, so it is unset again.
        if (oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(chosen, home.path() + expected);
    }

private:
    std::optional<FakeRecord> m_record;
    std::optional<HeldUserFiles> m_files;
    std::unique_ptr<Navigator> m_nav;
    std::optional<CsvTransfer> m_transfer;
};

QTEST_MAIN(TestCsvTransfer)
#include "tst_csvtransfer.moc"
