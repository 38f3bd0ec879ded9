// display/language: the three values, the session's languages for 跟随系统, and a bad value.
#include "consolecapture.h"
#include "fakes.h"
#include "language.h"
#include "languagesetup.h"
#include "settings.h"

#include <QTest>

using namespace klb;
using klb::test::ConsoleCapture;
using klb::test::MemorySettingsStore;

// Lets the optional travel through a QTest data column and QFETCH. It has to stand at global scope
// and before the first use of the type there.
Q_DECLARE_METATYPE(std::optional<klb::Language>)

class TestLanguage final : public QObject {
    Q_OBJECT

private slots:
    // Capture starts anew for each data row, and cleanup() ends it even when the row has failed.
    void init() { m_capture.into(&m_lines); }
    void cleanup() { m_capture.release(); }
    void resolves_data();
    void resolves();
    void badValueReadsSimplifiedSaidOnce_data();
    void badValueReadsSimplifiedSaidOnce();

private:
    // Declared before the capture, which is given its address, so the list is destroyed after it.
    QStringList m_lines;
    ConsoleCapture m_capture;
};

void TestLanguage::resolves_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("session"); // QLocale::uiLanguages(), most wanted first
    QTest::addColumn<std::optional<Language>>("expected");
    // Typed as the column is: QTest matches a row's value to its column by exact type, so a bare
    // Language::simplified would not fit.
    const std::optional<Language> simplified = Language::simplified;
    const std::optional<Language> traditional = Language::traditional;
    // Stands for a value that resolve() does not know, which is different from falling back to
    // simplified.
    const std::optional<Language> none;
    // A fixed choice wins over the session's languages, here and in the next row.
    QTest::newRow("简体中文 in Taiwan") << "zh_Hans" << QStringList{"zh-TW"} << simplified;
    QTest::newRow("繁體中文 in China") << "zh_Hant" << QStringList{"zh-CN"} << traditional;
    QTest::newRow("繁體中文, no session") << "zh_Hant" << QStringList{} << traditional;
    QTest::newRow("system: Taiwan") << "system" << QStringList{"zh-TW"} << traditional;
    QTest::newRow("system: Hong Kong") << "system" << QStringList{"zh-HK"} << traditional;
    QTest::newRow("system: Macau") << "system" << QStringList{"zh-MO"} << traditional;
    QTest::newRow("system: Taiwan, script named") << "system" << QStringList{"zh-Hant-TW"} << traditional;
    QTest::newRow("system: underscore form") << "system" << QStringList{"zh_HK"} << traditional;
    QTest::newRow("system: China") << "system" << QStringList{"zh-CN"} << simplified;
    QTest::newRow("system: Singapore") << "system" << QStringList{"zh-SG"} << simplified;
    // No Chinese among the session's languages gives simplified, not none: system is still a known
    // value.
    QTest::newRow("system: English") << "system" << QStringList{"en-US", "en"} << simplified;
    QTest::newRow("system: C") << "system" << QStringList{"C"} << simplified;
    QTest::newRow("system: nothing") << "system" << QStringList{} << simplified;
    // en-US is passed over and zh-TW, the first Chinese entry, decides. In the next row zh-CN
    // comes first, so the later zh-TW is not reached.
    QTest::newRow("system: English, then Taiwan") << "system" << QStringList{"en-US", "zh-TW"} << traditional;
    QTest::newRow("system: China before Taiwan") << "system" << QStringList{"zh-CN", "zh-TW"} << simplified;
    // Values match by exact spelling only: a locale name or other letter case is refused, even
    // where its meaning seems plain.
    QTest::newRow("a locale name") << "zh_TW" << QStringList{"zh-TW"} << none;
    QTest::newRow("another case") << "ZH_HANT" << QStringList{} << none;
    QTest::newRow("a word") << "traditional" << QStringList{} << none;
    QTest::newRow("empty") << "" << QStringList{"zh-TW"} << none;
}

// The session's languages are passed in, so the result does not depend on the locale of the
// machine that runs the test.
void TestLanguage::resolves()
{
    QFETCH(QString, value);
    QFETCH(QStringList, session);
    QFETCH(std::optional<Language>, expected);
    QCOMPARE(LanguageSetting::resolve(value, session), expected);
}

void TestLanguage::badValueReadsSimplifiedSaidOnce_data()
{
    QTest::addColumn<QVariant>("entry"); // none: absent
    QTest::addColumn<QStringList>("session");
    QTest::addColumn<Language>("expected");
    QTest::addColumn<int>("said");
    // With nothing stored the choice is simplified even in a Taiwan session: following the system
    // has to be chosen. Absence is no error, so nothing is said.
    QTest::newRow("absent") << QVariant() << QStringList{"zh-TW"} << Language::simplified << 0;
    QTest::newRow("blank") << QVariant(QStringLiteral("  ")) << QStringList{"zh-TW"} << Language::simplified << 0;
    QTest::newRow("繁體中文") << QVariant(QStringLiteral("zh_Hant")) << QStringList{} << Language::traditional << 0;
    QTest::newRow("system in Hong Kong") << QVariant(QStringLiteral("system")) << QStringList{"zh-HK"}
                                         << Language::traditional << 0;
    // A bad value falls back to simplified and not to the session's zh-TW.
    QTest::newRow("bad, in Taiwan") << QVariant(QStringLiteral("zh_TW")) << QStringList{"zh-TW"} << Language::simplified
                                    << 1;
    QTest::newRow("a number") << QVariant(7) << QStringList{} << Language::simplified << 1;
}

void TestLanguage::badValueReadsSimplifiedSaidOnce()
{
    QFETCH(QVariant, entry);
    QFETCH(QStringList, session);
    QFETCH(Language, expected);
    QFETCH(int, said);
    MemorySettingsStore store;
    // An invalid QVariant marks the absent row, so the key is left out altogether instead of being
    // stored with no value.
    if (entry.isValid())
        store.entries.insert(Settings::languageKey, entry);
    const Settings settings(store);
    QCOMPARE(LanguageSetup::chosen(settings, session), expected);
    // Asked a second time on purpose: the answer must hold, and a bad value must not be reported
    // again.
    QCOMPARE(LanguageSetup::chosen(settings, session), expected);
    // Counts the captured lines that contain the key, so the bad rows expect 1 after two calls.
    QCOMPARE(m_lines.filter(Settings::languageKey).size(), said);
}

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
