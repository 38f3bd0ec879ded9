// Qt's own texts in the app's language, whatever the session's locale (the test runs in C.UTF-8):
// the edit menu of a text field and the file dialog's labels.
#include "qttranslations.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <memory>

// The catalogue goes in once for the whole run, so the slots after initTestCase share one
// application state; none of them takes it out again.
class TestQtTranslations final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void qtsOwnTextsAreChinese_data();
    void qtsOwnTextsAreChinese();
    void editMenuOfATextField();
    void consoleDetailStaysEnglish();
};

void TestQtTranslations::initTestCase()
{
    // A failed check in initTestCase makes Qt Test skip the slots after it, so a machine without
    // the package gives one message naming it instead of a failure for each text.
    QVERIFY2(klb::QtTranslations::install(), "qtbase_zh_CN was not loaded (qt6-translations-l10n)");
}

void TestQtTranslations::qtsOwnTextsAreChinese_data()
{
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QByteArray>("source");
    QTest::newRow("file dialog: Look in") << QByteArray("QFileDialog") << QByteArray("Look in:");
    // The ampersand marks the mnemonic and is part of the lookup key; without it the text would
    // not be found.
    QTest::newRow("file dialog: File name") << QByteArray("QFileDialog") << QByteArray("File &name:");
    QTest::newRow("standard button: Cancel") << QByteArray("QPlatformTheme") << QByteArray("Cancel");
    QTest::newRow("standard button: Save") << QByteArray("QPlatformTheme") << QByteArray("Save");
}

void TestQtTranslations::qtsOwnTextsAreChinese()
{
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, source);
    // translate() hands back the source text when no catalogue has it, so the first check catches
    // a missing entry. The second wants one character from U+4E00 to U+9FFF, so a text in some
    // other alphabet fails too.
    const QString text = QCoreApplication::translate(context.constData(), source.constData());
    QVERIFY2(text != QLatin1String(source), qPrintable(text));
    QVERIFY2(
        std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; }),
        qPrintable(text));
}

void TestQtTranslations::editMenuOfATextField()
{
    QLineEdit field(QStringLiteral("功德"));
    // The caller owns this menu. Declared after the field, it is deleted before it.
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList labels;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            labels << action->text();
    for (const QString& label : std::as_const(labels))
        QVERIFY2(!label.contains(QLatin1String("Undo")) && !label.contains(QLatin1String("Copy")) &&
                     !label.contains(QLatin1String("Paste")),
                 qPrintable(labels.join(QLatin1Char('|'))));
    // The loop above would pass on an empty menu or one in a third language; this check does not.
    QVERIFY2(labels.join(QString()).contains(QStringLiteral("复制")), qPrintable(labels.join(QLatin1Char('|'))));
}

// Qt's error texts go to the console, in English.
void TestQtTranslations::consoleDetailStaysEnglish()
{
    QFile missing(QStringLiteral("/nonexistent/koulingban-test"));
    QVERIFY(!missing.open(QIODevice::ReadOnly));
    QVERIFY2(missing.errorString().contains(QLatin1String("No such file or directory")),
             qPrintable(missing.errorString()));
    QJsonParseError error{};
    (void)QJsonDocument::fromJson("{\"credit\": \"unterminated", &error);
    // Compared whole, so a translated parse error would fail here.
    QCOMPARE(error.errorString(), QStringLiteral("unterminated string"));
}

QTEST_MAIN(TestQtTranslations)

#include "tst_qttranslations.moc"
