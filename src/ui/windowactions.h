#pragma once

#include "appactions.h"

#include <functional>

namespace klb {

class KnockSession;
class Navigator;

// The desktop's requests carried out in the window, through the same calls
// as its buttons and keys.
class WindowActions final : public AppActions {
public:
    WindowActions(Navigator& window, KnockSession& session);

    void activate(const QString& activationToken) override;
    void knock() override;
    bool knockPractice(const QString& nameOrId) override;
    bool switchPractice(const QString& nameOrId) override;
    void toggleAutoKnock() override;
    void endSitting() override;
    // What ends the sitting; until set, endSitting() does nothing.
    void setSittingEnd(std::function<void()> end) { m_endSitting = std::move(end); }
    void openStats() override;
    void quit() override;

private:
    Navigator& m_window;
    KnockSession& m_session;
    std::function<void()> m_endSitting;
};

} // namespace klb
