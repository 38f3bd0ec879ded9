// The Traditional Chinese catalogue is complete: every entry finished, none left in Simplified
// characters (tests/support/simplified-only.txt, made from opencc), each translation holding its
// source's placeholders, and this app's words in the form it says them.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// One message of a catalogue. The XML reader has already resolved entities, so both texts are
// plain: &amp; in the file is & here.
struct Entry {
    QString source;
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete" or empty
};

// Walks the start elements in order: a source opens a new entry and the translation after it
// completes and stores it, so a source with no translation gives no entry. Malformed XML ends the
// loop early with the entries read so far, which is why callers also check how many came back.
QList<Entry> entriesOf(const QString& ts)
{
    QList<Entry> entries;
    QXmlStreamReader xml(ts);
    Entry entry;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source")) {
            // Replacing the whole entry also clears the type, so one message's "unfinished" cannot
            // carry over to the next.
            entry = {xml.readElementText(), {}, {}};
        } else if (xml.name() == QLatin1String("translation")) {
            // The attributes have to be read first: readElementText moves the reader on to the end
            // tag, where they are gone.
            entry.type = xml.attributes().value(QLatin1String("type")).toString();
            entry.translation = xml.readElementText();
            entries << entry;
        }
    }
    return entries;
}

// Collects the characters of each line that does not start with #. An unreadable file gives an
// empty set, with which no character would count as Simplified, so findsFaults requires more than
// 2000.
QSet<QChar> simplifiedOnly()
{
    QFile file(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../support/simplified-only.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<QChar> chars;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
        if (!line.startsWith(u'#'))
            for (const QChar c : line)
                chars.insert(c);
    return chars;
}

// The marks of a text, %1 or %L1 alike, sorted so that a translation may reorder them but not drop
// or repeat one: "%2 到 %1" and "%1 到 %2" both give %1, %2.
QStringList placeholders(const QString& text)
{
    static const QRegularExpression mark(QStringLiteral("%L?\\d+"));
    QStringList found;
    for (auto it = mark.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

// This app's words: where a source holds the first, its translation holds the second.
struct Word {
    const char* simplified;
    const char* traditional;
};
// Some pairs are the same on both sides on purpose: 回向 must stay 回向, and the Traditional form 迴向,
// which the character check lets through, is caught here.
constexpr Word words[] = {
    {"叩灵板", "叩靈板"}, {"功德", "功德"},     {"诵经", "誦經"}, {"设置", "設定"}, {"回向", "回向"},
    {"大悲咒", "大悲咒"}, {"念佛", "念佛"},     {"磬", "磬"},     {"权限", "權限"}, {"只读", "唯讀"},
    {"自定义", "自訂"},   {"文件夹", "資料夾"}, {"“", "「"},
};

// What is wrong with a catalogue, one line a fault.
QStringList faultsOf(const QString& ts, const QSet<QChar>& simplified)
{
    QStringList faults;
    for (const Entry& e : entriesOf(ts)) {
        // The name is joined on with + after each message's arg has run, so a %1 inside the source
        // is printed as it is and not taken for a place to fill.
        const QString name = QStringLiteral("\"%1\"").arg(e.source);
        if (!e.type.isEmpty() || e.translation.isEmpty()) {
            faults << name + QStringLiteral(": not translated (%1)")
                                 .arg(e.type.isEmpty() ? QStringLiteral("empty") : e.type);
            // The other checks are skipped, so an unfinished entry gives one fault and not several
            // about a guess nobody has accepted.
            continue;
        }
        for (const QChar c : e.translation)
            if (simplified.contains(c)) {
                faults << name + QStringLiteral(": %1 is Simplified in \"%2\"").arg(c).arg(e.translation);
                // One Simplified character is enough to report; a source copied whole would
                // otherwise give a fault for each of them.
                break;
            }
        if (placeholders(e.source) != placeholders(e.translation))
            faults << name + QStringLiteral(": placeholders differ in \"%1\"").arg(e.translation);
        for (const Word& w : words)
            if (e.source.contains(QString::fromUtf8(w.simplified)) &&
                !e.translation.contains(QString::fromUtf8(w.traditional)))
                faults << name + QStringLiteral(": %1 is not %2")
                                     .arg(QString::fromUtf8(w.simplified), QString::fromUtf8(w.traditional));
    }
    return faults;
}

// Wraps messages in the least a catalogue needs. Text put in by arg is not searched again, so a %1
// within the messages survives.
QString catalogue(const QString& messages)
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?><!DOCTYPE TS><TS version="2.1" language="zh_TW">)"
                          "<context><name>klb</name>%1</context></TS>")
        .arg(messages);
}

} // namespace

// The checks are first proved on small catalogues with one known fault each, and then turned on
// the real one, so an empty list of faults there means something. The last test runs the fill
// script on a temporary copy.
class TestCatalogue final : public QObject {
    Q_OBJECT

private slots:
    void findsFaults_data();
    void findsFaults();
    void catalogueIsComplete();
    void fillScriptFillsOnlyWhatIsUnfinished();
};

// The checks, on catalogues written for them.
void TestCatalogue::findsFaults_data()
{
    QTest::addColumn<QString>("messages");
    QTest::addColumn<QString>("fault"); // a piece of the one fault expected, or empty for none
    // Both texts go into one arg call on purpose. With two chained calls, a source such as "第 %1
    // 行：%2" would have its own %1 filled by the translation.
    const auto message = [](const char* source, const char* translation) {
        return QStringLiteral("<message><source>%1</source>%2</message>")
            .arg(QString::fromUtf8(source), QString::fromUtf8(translation));
    };
    QTest::newRow("finished") << message("当前功德", "<translation>當前功德</translation>") << QString();
    QTest::newRow("unfinished") << message("当前功德", R"(<translation type="unfinished"></translation>)")
                                << QStringLiteral("not translated (unfinished)");
    // The guess is correct, and still a fault: the type decides, not the text.
    QTest::newRow("unfinished with a guess") << message("关于", R"(<translation type="unfinished">關於</translation>)")
                                             << QStringLiteral("not translated (unfinished)");
    QTest::newRow("vanished") << message("关于", R"(<translation type="vanished">關於</translation>)")
                              << QStringLiteral("not translated (vanished)");
    QTest::newRow("empty") << message("关于", "<translation></translation>")
                           << QStringLiteral("not translated (empty)");
    QTest::newRow("source copied") << message("关于", "<translation>关于</translation>")
                                   << QStringLiteral("关 is Simplified");
    QTest::newRow("one character left") << message("声音设备", "<translation>聲音设備</translation>")
                                        << QStringLiteral("设 is Simplified");
    QTest::newRow("same in both scripts") << message("功德 +1", "<translation>功德 +1</translation>") << QString();
    QTest::newRow("placeholder lost") << message("第 %1 行：%2", "<translation>第 %1 行：</translation>")
                                      << QStringLiteral("placeholders differ");
    QTest::newRow("placeholders reordered") << message("%1 到 %2", "<translation>%2 到 %1</translation>") << QString();
    // 設置 has no Simplified character, so the table of words alone can find this one.
    QTest::newRow("app's word") << message("设置", "<translation>設置</translation>")
                                << QStringLiteral("设置 is not 設定");
    QTest::newRow("Buddhist word") << message("回向", "<translation>迴向</translation>")
                                   << QStringLiteral("回向 is not 回向");
}

// Exactly one fault is asked for, so a row also fails when a second check fires on the same entry.
void TestCatalogue::findsFaults()
{
    QFETCH(QString, messages);
    QFETCH(QString, fault);
    const QSet<QChar> simplified = simplifiedOnly();
    QVERIFY2(simplified.size() > 2000, "tests/support/simplified-only.txt is missing or short");
    const QStringList faults = faultsOf(catalogue(messages), simplified);
    if (fault.isEmpty()) {
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    } else {
        QCOMPARE(faults.size(), 1);
        QVERIFY2(faults.first().contains(fault), qPrintable(faults.first()));
    }
}

void TestCatalogue::catalogueIsComplete()
{
    QFile file(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../translations/koulingban_zh_Hant.ts"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QString ts = QString::fromUtf8(file.readAll());
    // Without this, a catalogue cut short or broken near its start would pass, having few entries
    // to find fault with.
    QVERIFY2(entriesOf(ts).size() > 150, "the catalogue holds too few entries");
    const QStringList faults = faultsOf(ts, simplifiedOnly());
    // New entries are filled by make translations; a wrong word is mended in translations/zh_Hant-overrides.tsv.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

// scripts/fill-translations (opencc s2twp and the overrides) on a catalogue as lupdate leaves it:
// the unfinished entries filled and finished, the finished ones kept as they were, every other byte
// kept; a second run changes nothing.
void TestCatalogue::fillScriptFillsOnlyWhatIsUnfinished()
{
    const QString unfinished = QStringLiteral(R"(<translation type="unfinished"></translation>)");
    const auto message = [](const QString& source, const QString& translation) {
        return QStringLiteral("    <message>\n        <source>%1</source>\n        %2\n    </message>\n")
            .arg(source, translation);
    };
    // 设置 comes twice: the finished one holds a wording made by hand that must stay, the unfinished
    // one must become 設定. The sixth message carries escaped markup, an escaped wide space and a
    // placeholder through the script, and the last holds an old guess that must be replaced.
    const QString messages =
        message(QStringLiteral("设置"), QStringLiteral("<translation>設置（手改）</translation>")) +
        message(QStringLiteral("设置"), unfinished) + message(QStringLiteral("没有读取权限"), unfinished) +
        message(QStringLiteral("回向功德"), unfinished) + message(QStringLiteral("叩击时显示“功德 +1”"), unfinished) +
        message(QStringLiteral("&lt;b&gt;文件&lt;/b&gt; &amp; 文件夹&#x3000;%1"), unfinished) +
        message(QStringLiteral("关于"), QStringLiteral(R"(<translation type="unfinished">旧猜测</translation>)"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zh_Hant.ts"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(catalogue(QStringLiteral("\n") + messages).toUtf8());
    // Closing writes out what is still buffered, so it must come before the script reads the file.
    file.close();

    // A run counts as done only if it ends within 30 seconds, without crashing and with exit code
    // 0; otherwise the script's standard error is returned.
    const auto fill = [&path] {
        QProcess script;
        script.start(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../scripts/fill-translations"), {path});
        return script.waitForFinished(30000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0
                   ? QString()
                   : QString::fromUtf8(script.readAllStandardError());
    };
    const QString failed = fill();
    QVERIFY2(failed.isEmpty(), qPrintable(failed + QStringLiteral(" (is opencc installed? scripts/install-deps)")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString filled = QString::fromUtf8(file.readAll());
    // Closed again because the script is about to run a second time and the same QFile is reopened
    // after it; open fails on a file already open.
    file.close();
    const QList<Entry> entries = entriesOf(filled);
    // Checked before the loop below, which uses each entry's position as an index into the seven
    // expected texts.
    QCOMPARE(entries.size(), 7);
    const QStringList expected = {QStringLiteral("設置（手改）"),
                                  QStringLiteral("設定"),
                                  QStringLiteral("沒有讀取權限"),
                                  QStringLiteral("回向功德"),
                                  QStringLiteral("叩擊時顯示「功德 +1」"),
                                  QStringLiteral("<b>檔案</b> & 資料夾\u3000%1"),
                                  QStringLiteral("關於")};
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(entries[i].type, QString());
        QCOMPARE(entries[i].translation, expected[i]);
    }
    // Written as lupdate writes it: the XML's characters and the wide space escaped.
    QVERIFY(
        filled.contains(QStringLiteral("<translation>&lt;b&gt;檔案&lt;/b&gt; &amp; 資料夾&#x3000;%1</translation>")));
    QVERIFY(fill().isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole text is compared, not the entries, so a change in spacing or escaping on the
    // second run shows too.
    QCOMPARE(QString::fromUtf8(file.readAll()), filled);
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
