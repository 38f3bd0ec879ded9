#pragma once

namespace klb {

// What the desktop may ask of the running app from outside its window (the
// session bus, a second start): each one the same as doing it in the window.
class AppActions {
public:
    virtual ~AppActions() = default;

    // The window to the front, shown and focused.
    virtual void activate() = 0;
    // One knock, exactly as a click on the woodblock.
    virtual void knock() = 0;
    virtual void toggleAutoKnock() = 0;
    // The statistics screen, in front.
    virtual void openStats() = 0;
    // As closing the window.
    virtual void quit() = 0;
};

} // namespace klb
