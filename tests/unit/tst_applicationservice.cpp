/*
 * Tabulates platform data maps against the token that ApplicationService::activationToken must
 * take from them. The map is what a launcher sends along when it starts or calls the application,
 * with one key used under Wayland and another under X11. A value that is not usable gives an empty
 * token, never an error.
 */
#include "applicationservice.h"

#include <QTest>

using namespace klb;

// What the window is given of a caller's platform data to come forward with.
class TestApplicationService final : public QObject {
    Q_OBJECT

private slots:
    void activationTokenOfPlatformData_data()
    {
        QTest::addColumn<QVariantMap>("platformData");
        QTest::addColumn<QString>("token");
        const QString wayland = QStringLiteral("a1b2c3_d4-e5f6:7");
        QTest::newRow("none") << QVariantMap() << QString();
        QTest::newRow("a Wayland launcher's") << QVariantMap{{QStringLiteral("activation-token"), wayland}} << wayland;
        QTest::newRow("an X11 launcher's")
            << QVariantMap{{QStringLiteral("desktop-startup-id"), QStringLiteral("gnome-shell-1234-host-_TIME56")}}
            << QStringLiteral("gnome-shell-1234-host-_TIME56");
        // Both keys hold a usable value here, so the row settles precedence: activation-token wins
        // and x11-id is ignored.
        QTest::newRow("both: the activation token")
            << QVariantMap{{QStringLiteral("desktop-startup-id"), QStringLiteral("x11-id")},
                           {QStringLiteral("activation-token"), wayland}}
            << wayland;
        // A QVariant holding the number 42 could be converted to the text "42"; the expected empty
        // token shows that no such conversion is accepted.
        QTest::newRow("not a string") << QVariantMap{{QStringLiteral("activation-token"), 42}} << QString();
        QTest::newRow("empty") << QVariantMap{{QStringLiteral("activation-token"), QString()}} << QString();
        QTest::newRow("a line break") << QVariantMap{{QStringLiteral("activation-token"), QStringLiteral("a\nb")}}
                                      << QString();
        // The space makes "a b" unusable, and the search then goes on to the other key instead of
        // giving up.
        QTest::newRow("a bad one, then a good one")
            << QVariantMap{{QStringLiteral("activation-token"), QStringLiteral("a b")},
                           {QStringLiteral("desktop-startup-id"), QStringLiteral("x11-id")}}
            << QStringLiteral("x11-id");
        // 257 characters, each harmless in itself, so length is the only ground for refusal.
        QTest::newRow("too long") << QVariantMap{{QStringLiteral("activation-token"), QString(257, u'a')}} << QString();
        QTest::newRow("not ASCII") << QVariantMap{{QStringLiteral("activation-token"), QStringLiteral("叩")}}
                                   << QString();
    }
    void activationTokenOfPlatformData()
    {
        QFETCH(QVariantMap, platformData);
        QFETCH(QString, token);
        QCOMPARE(ApplicationService::activationToken(platformData), token);
    }
};

QTEST_MAIN(TestApplicationService)
#include "tst_applicationservice.moc"
