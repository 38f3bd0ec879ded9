#pragma once

#include <functional>

namespace klb {

// Whether the desktop asks apps for dark colours (its settings portal's colour scheme).
class DesktopColorScheme {
public:
    using Changed = std::function<void(bool dark)>;
    virtual ~DesktopColorScheme() = default;

    // Starts asking, once: changed hears the desktop's answer and then each change it announces;
    // where there is no way to ask, it hears false (light), and the console says why, once.
    virtual void watch(Changed changed) = 0;
};

} // namespace klb
