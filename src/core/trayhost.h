#pragma once

#include <functional>

namespace klb {

// Whether the desktop has a tray that shows the app's icon, known without
// asking anyone at the time of the question, and word when that changes (a
// panel that crashes, or restarts).
class TrayHost {
public:
    using Changed = std::function<void(bool present)>;
    virtual ~TrayHost() = default;

    virtual bool present() const = 0;
    virtual void onChanged(Changed changed) = 0;

    using Listed = std::function<void(bool listed)>;
    // Whether the tray holds this process's icon, answered later: a tray that has just come back may
    // drop an icon shown to it while it settles.
    virtual void askListed(Listed answer) = 0;
};

} // namespace klb
