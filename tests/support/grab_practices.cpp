// grab_practices DIR: the knock screen with several practices and its switcher open
// (DIR/practices-switcher.png), and 设置's 功课 section (DIR/practices-settings.png), grabbed from the
// screen of the X server it runs on (scripts/grab-docs gives it a private Xvfb). Over the fakes: the
// same screens the app shows, with a made-up book.
#include "fakes.h"
#include "fonts.h"
#include "homefixture.h"
#include "practicebook.h"
#include "practicesection.h"
#include "practiceswitcher.h"
#include "settings.h"
#include "settingspage.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <cstdio>

using namespace klb;
using namespace klb::test;

namespace {

// Painted, and what the window manager and the server have of it, before the picture.
void settle(QWidget& window)
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    window.repaint();
    QCoreApplication::processEvents();
}

bool save(QWidget& window, const QString& path)
{
    settle(window);
    const QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QPixmap shot =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const bool saved = shot.save(path);
    std::fprintf(stdout, "%s\n", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // As the app sets it up.
    QApplication::setFont(Fonts::ui(14));
    if (argc != 2) {
        std::fprintf(stderr, "usage: grab_practices DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    FakeMeritStore store;
    store.entries = {{"credit", 5210}};
    FakeRecord record;
    TimerBoard timers;
    MemorySettingsStore file;
    Settings settings(file);
    std::unique_ptr<Navigator> nav =
        knockScreenNavigator(store, record, timers.factory(), std::make_shared<SoundLog>(), &settings);
    PracticeBook* book = practiceBookOf(*nav);
    QString nianfo;
    book->add(QStringLiteral("念佛"), &nianfo);
    book->add(QStringLiteral("大悲咒"));
    book->add(QStringLiteral("礼拜"));
    book->setRoundSize(nianfo, 108);
    nav->addRoute(QStringLiteral("/settings_page"),
                  [&](Navigator& n) -> QWidget* { return new SettingsPage(n, settings, nullptr, book); });
    nav->setWindowTitle(QStringLiteral("叩灵板"));
    nav->move(0, 0);
    MyHomePage* home = openKnockScreen(*nav);
    if (!home)
        return 1;
    bool saved = true;

    auto* switcher = home->findChild<PracticeSwitcher*>();
    switcher->openMenu();
    auto* menu = switcher->findChild<QMenu*>(QStringLiteral("switcherMenu"));
    if (!menu || !QTest::qWaitForWindowExposed(menu))
        return 1;
    saved = save(*nav, dir + QStringLiteral("/practices-switcher.png")) && saved;
    menu->close();

    nav->pushNamed(QStringLiteral("/settings_page"));
    auto* section = nav->findChild<PracticeSection*>();
    auto* scroll = nav->currentScreen()->findChild<QScrollArea*>();
    if (!section || !scroll)
        return 1;
    section->list()->setCurrentRow(1);
    settle(*nav);
    scroll->ensureWidgetVisible(section, 0, 8);
    saved = save(*nav, dir + QStringLiteral("/practices-settings.png")) && saved;
    return saved ? 0 : 1;
}
