#pragma once

#include "dialogoverlay.h"
#include "fakes.h"
#include "myapp.h"
#include "myhomepage.h"
#include "navigator.h"
#include "practicebook.h"

#include <QPushButton>
#include <QTest>

#include <memory>

// The knock screen as the app opens it, on the stand-ins a test keeps.
namespace klb::test {

// The practices of a test's window, made with it: 功德 alone until the test adds others.
inline PracticeBook* practiceBookOf(Navigator& nav)
{
    auto* book = nav.findChild<PracticeBook*>(QString(), Qt::FindDirectChildrenOnly);
    return book ? book : new PracticeBook(&nav);
}

// A navigator whose route "/" is the knock screen, a view of a session over the stand-ins that the
// navigator holds and that reads the store when the screen first opens; the test adds the screens
// it reaches from there.
inline std::unique_ptr<Navigator> knockScreenNavigator(MeritStore& store, PracticeRecord& record,
                                                       PeriodicTimerFactory timers,
                                                       std::shared_ptr<SoundLog> sounds = std::make_shared<SoundLog>(),
                                                       Settings* settings = nullptr)
{
    auto navigator = std::make_unique<Navigator>(&MyApp::theme);
    navigator->addRoute(QStringLiteral("/"), [&store, &record, timers = std::move(timers), sounds = std::move(sounds),
                                              settings](Navigator& nav) {
        // The navigator's book: a test adds practices to it before or after the screen opens.
        auto* book = practiceBookOf(nav);
        auto* session = nav.findChild<KnockSession*>(QString(), Qt::FindDirectChildrenOnly);
        if (!session)
            session = new KnockSession(store, record, *book, timers, &nav);
        return new MyHomePage(
            QStringLiteral("叩灵板"), nav, *session, *book, store,
            [sounds] { return std::make_unique<FakeSoundPlayer>(sounds); }, record, settings);
    });
    return navigator;
}

// Opens it at the knock screen, 400 × 700 as the screens are laid out, and waits until it is
// exposed, or active for tests of the keyboard focus. The knock screen, or null if it never showed.
inline MyHomePage* openKnockScreen(Navigator& navigator, bool active = false)
{
    navigator.pushNamed(QStringLiteral("/"));
    navigator.resize(400, 700);
    navigator.show();
    const bool shown = active ? QTest::qWaitForWindowActive(&navigator) : QTest::qWaitForWindowExposed(&navigator);
    return shown ? qobject_cast<MyHomePage*>(navigator.currentScreen()) : nullptr;
}

// The dialog's button that reads text, or null.
inline QPushButton* dialogButton(DialogOverlay* dialog, const QString& text)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace klb::test
