/*
 * Assembles the window's content from a bundle of services. build() creates the Navigator,
 * registers one factory for each route, with optional services adding their parts where set, and
 * then pushes the home route. The factories hold their own copy of the bundle, whose pointers are
 * not owned, so those objects must outlive the navigator's use of them. The title, theme and icon
 * are static and need no services.
 */
#include "myapp.h"

#include "backupshelf.h"
#include "messages.h"

#include "myhomepage.h"
#include "navigator.h"
#include "practicebook.h"
#include "settingspage.h"
#include "soundfilessection.h"
#include "statspage.h"
#include "svgiconengine.h"
#include "undocontrol.h"

#include <QCoreApplication>

namespace klb {

MyApp::MyApp(Services services)
    : m_services(std::move(services))
{
}

QString MyApp::title()
{
    return QCoreApplication::translate("klb", "叩灵板");
}

ColorScheme MyApp::theme()
{
    return ColorScheme::lightFromSeed(seedColour);
}

QIcon MyApp::icon(const ColorScheme* scheme)
{
    SvgImage::Recolour recolour;
    // With no scheme or a light one the list stays empty and the drawing keeps its own colours.
    if (scheme && scheme->dark) {
        // Gives upper-case #RRGGBB, the form the keys below are written in: 0xFF842029 becomes
        // #842029, without the alpha.
        const auto css = [](QRgb colour) { return QColor(colour).name(QColor::HexRgb).toUpper().toLatin1(); };
        // The tile's gradient and glow, as drawn in koulingban.svg.
        recolour = {{"#9E2C36", css(scheme->surfaceVariant)},
                    {"#6C1820", css(scheme->background)},
                    {"#D2505A", css(scheme->primary)}};
    }
    // Drawn here rather than through the SVG icon plugin, which may be missing; drawn when asked for,
    // not kept for the life of the window. Up to 128 px: the window icon is sent in every size it
    // names, and a desktop wanting a larger one has the installed scalable icon.
    return QIcon(new SvgIconEngine(QStringLiteral(":/assets/icon/koulingban.svg"),
                                   {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}},
                                   std::move(recolour)));
}

std::unique_ptr<Navigator> MyApp::build() const
{
    auto navigator = std::make_unique<Navigator>(&MyApp::theme);
    if (m_services.scheme)
        navigator->follow(*m_services.scheme);
    navigator->setTitle(&MyApp::title);
    // A copy, because build() is const and may fill in the book below; the lambdas capture it by
    // value and so do not depend on this MyApp staying alive.
    Services services = m_services;
    // Without a book of its own the window keeps one: 功德 alone.
    if (!services.book)
        services.book = new PracticeBook(navigator.get());
    KnockSession* session = services.session;
    navigator->addRoute(QStringLiteral("/"), [services, session](Navigator& nav) -> QWidget* {
        auto* home = new MyHomePage(title(), nav, *session, *services.book, *services.store, services.sounds,
                                    *services.record, services.settings);
        if (services.openMiniWindow)
            home->setMiniWindowOpener(services.openMiniWindow);
        if (services.sitting)
            home->followSitting(*services.sitting, services.endSitting, services.timers);
        if (services.synced)
            home->followSync(*services.synced);
        // Given the page as its last argument and not kept here.
        if (services.undo)
            new UndoControl(nav, *services.undo, home);
        return home;
    });
    navigator->addRoute(QStringLiteral("/about_page"), [services](Navigator& nav) -> QWidget* {
        return new AboutPage(nav, *services.metadata, *services.urls, services.latestVersion, services.links);
    });
    navigator->addRoute(QStringLiteral("/stats_page"), [services, session](Navigator& nav) -> QWidget* {
        auto* page = new StatsPage(
            nav, *services.record, [session] { return session->credit(); }, *services.files, services.settings);
        // An empty id asks for the merit of all practices together, any other for that practice's
        // own.
        page->setPractices(*services.book, [session](const QString& id) {
            return id.isEmpty() ? session->creditOfAll() : session->creditOf(id);
        });
        if (services.urls)
            page->setDataFolderOpener(*services.urls);
        if (services.sitting)
            page->setSittings(*services.sitting);
        if (services.backups) {
            page->setBackupShelf(*services.backups);
            // The session holds a credit of its own, which a restore makes out of date; it is told
            // to read it again.
            QObject::connect(page, &StatsPage::meritRestored, session, &KnockSession::reloadCredit);
        }
        return page;
    });
    // Without settings the route is not registered at all, so nothing may push it in that case.
    if (services.settings)
        navigator->addRoute(QStringLiteral("/settings_page"), [services](Navigator& nav) -> QWidget* {
            // Null where no sound files service is set; the page is then built without that
            // section.
            QWidget* ownSounds = services.soundFiles ? new SoundFilesSection(nav, *services.settings,
                                                                             *services.soundFiles, services.sounds)
                                                     : nullptr;
            return new SettingsPage(nav, *services.settings, services.knockAnywhere, services.book, ownSounds,
                                    services.synced);
        });
    // Comes after the routes are registered, since it looks one up by name.
    navigator->pushNamed(QStringLiteral("/"));
    if (services.backups) {
        Navigator* nav = navigator.get();
        // Connected before the search starts, so a result reported during the call itself is not
        // missed. With nav as context the connection ends when the navigator is destroyed, and the
        // captured pointer is never used after that.
        QObject::connect(services.backups, &BackupShelf::leftoversFound, nav,
                         [nav] { nav->showNotice(Messages::text(Message::restoreLeftovers)); });
        services.backups->lookForLeftovers();
    }
    return navigator;
}

} // namespace klb
