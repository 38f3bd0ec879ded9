#pragma once

#include <QString>

namespace klb {

// What the desktop may ask of the running app from outside its window (the
// session bus, a second start): each one the same as doing it in the window.
class AppActions {
public:
    virtual ~AppActions() = default;

    // The window to the front, shown and focused; with the desktop's token for
    // it where the request came with one (Wayland lets only such a window come
    // forward), or an empty one.
    virtual void activate(const QString& activationToken) = 0;
    // One knock, exactly as a click on the woodblock.
    virtual void knock() = 0;
    // One knock of the practice of that name or id, without switching to it; false, and nothing
    // done, when there is none.
    virtual bool knockPractice(const QString& nameOrId)
    {
        Q_UNUSED(nameOrId)
        return false;
    }
    // The practice of that name or id made the current one; false, and nothing done, when there is none.
    virtual bool switchPractice(const QString& nameOrId)
    {
        Q_UNUSED(nameOrId)
        return false;
    }
    virtual void toggleAutoKnock() = 0;
    // 结束本次: the sitting ends, with its dedication where 回向 is on.
    virtual void endSitting() = 0;
    // The statistics screen, in front.
    virtual void openStats() = 0;
    // Ends the app from whatever is open (小木板, a dialog), as closing the window does.
    virtual void quit() = 0;
};

} // namespace klb
