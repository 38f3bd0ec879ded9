/*
 * Closes a window to the tray three times and counts how often the user is told. A row sets
 * whether a notification server is there and whether the notice was given before, then a TrayIcon
 * built on the desk fixture emits closedToTray to a TrayNotice. Once the fake notifier has
 * answered, the tray's message, the notifier's record and the stored setting are compared with the
 * row.
 */
#include "deskfixture.h"
#include "fakes.h"
#include "homefixture.h"
#include "settings.h"
#include "trayicon.h"
#include "traynotice.h"

#include <QTest>

using namespace klb;
using namespace klb::test;

// The first close to the tray says the app still runs there, once ever.
class TestTrayNotice final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void saidOnceEver_data();
    void saidOnceEver();

private:
    KnockScreenDesk m_desk;
    std::unique_ptr<TrayIcon> m_tray;
    FakeNotifier m_notifier;
};

void TestTrayNotice::init()
{
    QVERIFY(m_desk.open());
    m_tray = std::make_unique<TrayIcon>(*m_desk.nav, *m_desk.session, *practiceBookOf(*m_desk.nav), *m_desk.actions,
                                        *m_desk.settings);
    // The notifier outlives a row, so one row's counts would otherwise add to the next.
    m_notifier.showing.clear();
    m_notifier.asked = 0;
}

void TestTrayNotice::cleanup()
{
    // The tray was built on objects of the desk, so it goes before the desk closes.
    m_tray.reset();
    m_desk.close();
}

void TestTrayNotice::saidOnceEver_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("givenBefore");
    QTest::addColumn<int>("notified");
    QTest::addColumn<QString>("trayMessage");
    QTest::newRow("by a notification") << true << false << 1 << "";
    QTest::newRow("by the tray, with no server") << false << false << 0 << "叩灵板仍在托盘中运行";
    QTest::newRow("given in an earlier run") << true << true << 0 << "";
}

void TestTrayNotice::saidOnceEver()
{
    QFETCH(bool, server);
    QFETCH(bool, givenBefore);
    m_notifier.serverThere = server;
    m_desk.settings->setTrayNoticeGiven(givenBefore);
    TrayNotice notice(*m_tray, *m_desk.settings, m_notifier);
    // No event loop runs between the closes: the second and third come before the answer to the
    // first and still must not ask again.
    for (int close = 0; close < 3; ++close)
        emit m_tray->closedToTray();
    QFETCH(QString, trayMessage);
    // The notifier's answer comes through the event loop: once it has, the tray has said its part or not.
    QTRY_COMPARE(notice.findChildren<QObject*>().size(), 0);
    QCOMPARE(m_tray->lastSaid(), trayMessage);
    QTEST(int(m_notifier.showing.size()), "notified");
    // With no server the notifier is asked once too, and the tray speaks after that.
    QCOMPARE(m_notifier.asked, givenBefore ? 0 : 1);
    if (server && !givenBefore)
        QCOMPARE(m_notifier.showing.at(TrayNotice::key).summary, QStringLiteral("叩灵板仍在托盘中运行"));
    QVERIFY(m_desk.settings->trayNoticeGiven());
    // The flag has to reach the settings file's entries, or the next run would say it again.
    QCOMPARE(m_desk.settingsFile.entries.value(Settings::trayNoticeGivenKey).toString(), QStringLiteral("true"));
}

QTEST_MAIN(TestTrayNotice)
#include "tst_traynotice.moc"
