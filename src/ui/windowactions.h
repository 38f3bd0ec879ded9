#pragma once

#include "appactions.h"

namespace klb {

class MyHomePage;
class Navigator;

// The desktop's requests carried out in the window, through the same calls
// as its buttons and keys.
class WindowActions final : public AppActions {
public:
    WindowActions(Navigator& window, MyHomePage& home);

    void activate(const QString& activationToken) override;
    void knock() override;
    void toggleAutoKnock() override;
    void openStats() override;
    void quit() override;

private:
    Navigator& m_window;
    MyHomePage& m_home;
};

} // namespace klb
