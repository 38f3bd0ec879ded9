#include "myapp.h"

#include "myhomepage.h"
#include "navigator.h"
#include "statspage.h"
#include "svgimage.h"

namespace klb {

MyApp::MyApp(Services services)
    : m_services(std::move(services))
{
}

QString MyApp::title()
{
    return QStringLiteral("叩灵板");
}

ColorScheme MyApp::theme()
{
    return ColorScheme::lightFromSeed(seedColour);
}

QIcon MyApp::icon()
{
    // Drawn here rather than through the SVG icon plugin, which may be missing.
    const SvgImage image(QStringLiteral(":/assets/icon/koulingban.svg"));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(image.pixmap({size, size}, 1.0));
    return icon;
}

std::unique_ptr<Navigator> MyApp::build() const
{
    auto navigator = std::make_unique<Navigator>(&MyApp::theme);
    navigator->setWindowTitle(title());
    const Services services = m_services;
    navigator->addRoute(QStringLiteral("/"), [services](Navigator& nav) -> QWidget* {
        return new MyHomePage(title(), nav, *services.store, services.sounds, services.timers, *services.record);
    });
    navigator->addRoute(QStringLiteral("/about_page"), [services](Navigator& nav) -> QWidget* {
        return new AboutPage(nav, *services.metadata, *services.urls, services.latestVersion, services.links);
    });
    navigator->addRoute(QStringLiteral("/stats_page"), [services](Navigator& nav) -> QWidget* {
        // The merit as the knock screen shows it.
        return new StatsPage(nav, *services.record, [&nav] {
            const auto* home = nav.findChild<MyHomePage*>();
            return home ? home->credit() : 0;
        });
    });
    navigator->pushNamed(QStringLiteral("/"));
    return navigator;
}

} // namespace klb
