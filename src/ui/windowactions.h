#pragma once

#include "appactions.h"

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
    void openStats() override;
    void quit() override;

private:
    Navigator& m_window;
    KnockSession& m_session;
};

} // namespace klb
