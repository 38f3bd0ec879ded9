// Every Chinese text in src/ goes through Qt's translation (tr(), QCoreApplication::translate(),
// QT_TRANSLATE_NOOP()), so that the Traditional Chinese catalogue can hold it: a literal written
// any other way is named with its file and line. The few that are not texts of the screens are
// listed below, each with why.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

struct Literal {
    int line;
    QString text;
    QString before; // the code on its line before it, comments left out
    QString lineText;
};

bool isChinese(QChar c)
{
    return c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF;
}

// The string literals of a C++ source that hold a Chinese character; comments skipped.
QList<Literal> chineseLiterals(const QString& source)
{
    QList<Literal> found;
    const QStringList lines = source.split(u'\n');
    bool inBlockComment = false;
    for (int n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        QString code;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (inBlockComment) {
                if (line.mid(i, 2) == QLatin1String("*/")) {
                    inBlockComment = false;
                    ++i;
                }
                continue;
            }
            if (line.mid(i, 2) == QLatin1String("//"))
                break;
            if (line.mid(i, 2) == QLatin1String("/*")) {
                inBlockComment = true;
                ++i;
                continue;
            }
            if (line[i] == u'\'') {
                // A character literal: '"' must not open a string.
                const qsizetype end = line.indexOf(u'\'', i + (line.mid(i + 1, 1) == QLatin1String("\\") ? 3 : 2));
                code += line.mid(i, end < 0 ? 1 : end - i + 1);
                i = end < 0 ? i : end;
                continue;
            }
            if (line[i] != u'"') {
                code += line[i];
                continue;
            }
            qsizetype end = i + 1;
            while (end < line.size() && line[end] != u'"')
                end += line[end] == u'\\' ? 2 : 1;
            const QString text = line.mid(i + 1, end - i - 1);
            if (std::any_of(text.cbegin(), text.cend(), isChinese))
                found.push_back({n + 1, text, code, line});
            code += line.mid(i, end - i + 1);
            i = end;
        }
    }
    return found;
}

// How a text is handed to the translation: the literal is the source argument of one of these.
bool isTranslated(const Literal& literal)
{
    static const QRegularExpression call(QStringLiteral(
        R"((\btr\(|\bQCoreApplication::translate\(\s*"[^"]*",\s*|\bQT_TRANSLATE_NOOP\(\s*"[^"]*",\s*)$)"));
    return call.match(literal.before).hasMatch();
}

// Not texts of the app's screens.
bool isExempt(const QString& file, const Literal& literal)
{
    // The console speaks English; a Chinese name in it is the app's own name.
    if (literal.lineText.contains(QLatin1String("Console::line(")))
        return true;
    struct Exemption {
        const char* file;
        const char* text;
        const char* why;
    };
    static const Exemption exemptions[] = {
        {"core/settings.h", nullptr, "the README's rows of the settings table"},
        {"core/csvimport.cpp", "日期", "the header of an exported file, read back"},
        {"core/csvimport.cpp", "次数", "the header of an exported file, read back"},
        {"core/csvimport.cpp", "功课", "the header of an exported file of all practices, read back"},
        {"core/practice.h", "功德", "the first practice's name, kept in the record as the user's own names are"},
        {"app/commandline.cpp", nullptr, "--help, which speaks English"},
        {"platform/files/xdgautostart.cpp", nullptr, "the login entry's Name="},
        {"ui/languagesection.cpp", "简体中文", "a language's name, in its own script"},
        {"ui/languagesection.cpp", "繁體中文", "a language's name, in its own script"},
    };
    return std::any_of(std::cbegin(exemptions), std::cend(exemptions), [&](const Exemption& e) {
        return file == QLatin1String(e.file) && (!e.text || literal.text == QString::fromUtf8(e.text));
    });
}

} // namespace

class TestTranslatable final : public QObject {
    Q_OBJECT

private slots:
    void findsWhatIsNotTranslated_data();
    void findsWhatIsNotTranslated();
    void everyChineseTextIsTranslated();
};

// The scan itself, on lines written for it.
void TestTranslatable::findsWhatIsNotTranslated_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("untranslated");
    QTest::newRow("tr") << R"(label->setText(tr("功德"));)" << 0;
    QTest::newRow("translate") << R"(QCoreApplication::translate("klb", "功德: %1").arg(n);)" << 0;
    QTest::newRow("noop table") << R"({Message::x, QT_TRANSLATE_NOOP("klb", "已导出")},)" << 0;
    QTest::newRow("QStringLiteral") << R"(setText(QStringLiteral("功德"));)" << 1;
    QTest::newRow("u literal") << R"(constexpr QStringView plusOne = u"功德 +1";)" << 1;
    QTest::newRow("tr, then a bare one") << R"(tr("取消") + QStringLiteral("确定"))" << 1;
    QTest::newRow("comment") << R"(QString label; // "14 时" or "所选")" << 0;
    QTest::newRow("block comment") << "/* \"今日\"\n \"本周\" */ int x;" << 0;
    QTest::newRow("Latin text") << R"(setObjectName(QStringLiteral("homeMenu"));)" << 0;
    QTest::newRow("quote character") << R"(if (c == '"') s = QStringLiteral("你好");)" << 1;
}

void TestTranslatable::findsWhatIsNotTranslated()
{
    QFETCH(QString, source);
    QFETCH(int, untranslated);
    const QList<Literal> literals = chineseLiterals(source);
    QCOMPARE(std::count_if(literals.cbegin(), literals.cend(), [](const Literal& l) { return !isTranslated(l); }),
             untranslated);
}

void TestTranslatable::everyChineseTextIsTranslated()
{
    const QString root = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../src/");
    QStringList bare;
    int translated = 0;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString relative = path.mid(root.size());
        for (const Literal& literal : chineseLiterals(QString::fromUtf8(file.readAll()))) {
            if (isTranslated(literal))
                ++translated;
            else if (!isExempt(relative, literal))
                bare << QStringLiteral("%1:%2: \"%3\"").arg(relative).arg(literal.line).arg(literal.text);
        }
    }
    QVERIFY2(bare.isEmpty(), qPrintable(bare.join(u'\n')));
    // The scan found the sources at all.
    QVERIFY2(translated > 150, qPrintable(QString::number(translated)));
}

QTEST_GUILESS_MAIN(TestTranslatable)
#include "tst_translatable.moc"
