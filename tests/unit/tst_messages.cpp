#include "messages.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace klb;

namespace {

// The names a Chinese reader meets as they are: a file format, an encoding, a size, the keys' names.
const QStringList terms{QStringLiteral("CSV"), QStringLiteral("UTF-8"), QStringLiteral("MiB"),
                        QStringLiteral("Ctrl+Alt+K")};

// Chinese, and no English besides the names above.
QString whyNotChinese(QString text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("empty");
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    if (!text.contains(han))
        return QStringLiteral("no Chinese in \"%1\"").arg(text);
    for (const QString& term : terms)
        text.remove(term);
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    if (text.contains(latin))
        return QStringLiteral("English in \"%1\"").arg(text);
    return {};
}

} // namespace

class TestMessages final : public QObject {
    Q_OBJECT

private slots:
    // Each entry of the table is one the app can show: Chinese, written once.
    void everyMessageIsChinese()
    {
        QSet<int> seen;
        for (const Messages::Entry& entry : Messages::all()) {
            const QString text = QString::fromUtf8(entry.text);
            QVERIFY2(whyNotChinese(text).isEmpty(), qPrintable(whyNotChinese(text)));
            QVERIFY2(!seen.contains(int(entry.message)), qPrintable(text));
            seen.insert(int(entry.message));
            QCOMPARE(Messages::text(entry.message), text);
        }
        // Every message named in code has its entry.
        for (int m = 0; m <= int(Message::reminderOpen); ++m)
            QVERIFY2(seen.contains(m), qPrintable(QString::number(m)));
    }

    void everyErrorKindIsSaid()
    {
        for (int k = int(ErrorKind::none) + 1; k <= int(ErrorKind::other); ++k) {
            const QString text = Messages::of(ErrorKind(k));
            QVERIFY2(whyNotChinese(text).isEmpty(), qPrintable(QString::number(k) + u' ' + whyNotChinese(text)));
        }
        QCOMPARE(Messages::of(ErrorKind::none), QString());
        for (const Messages::KindEntry& entry : Messages::kinds())
            QVERIFY(entry.kind != ErrorKind::none);
    }

    // No screen writes a notice of its own: each comes from the table.
    void noticesComeFromTheTable()
    {
        const QString sources = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../src");
        static const QRegularExpression literal(QStringLiteral("showNotice\\(\\s*(QStringLiteral|u\"|\"|tr\\()"));
        int read = 0;
        for (QDirIterator it(sources, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            ++read;
            QVERIFY2(!text.contains(literal), qPrintable(file.fileName()));
        }
        QVERIFY(read > 50);
    }

    // A message with what it names is still whole Chinese.
    void filledIn()
    {
        QCOMPARE(Messages::text(Message::restoreFailed).arg(Messages::of(ErrorKind::diskFull)),
                 QStringLiteral("恢复失败：磁盘已满"));
        QCOMPARE(Messages::text(Message::imported).arg(3).arg(108), QStringLiteral("已导入 3 天，共 108 次"));
    }
};

QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
