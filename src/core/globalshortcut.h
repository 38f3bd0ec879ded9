#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>

namespace klb {

// One key combination that reaches the app whichever window has the focus
// (the desktop's global shortcut). It sees that combination only, never any
// other key, and reports a held key once.
class GlobalShortcut {
public:
    using Activated = std::function<void()>;
    using Refused = std::function<void(const QString& why)>;
    // What kind of thing a refusal is, for the window to say in its words.
    enum class Refusal {
        none,
        // No way to ask this desktop (not X11, no bus for the portal).
        unavailable,
        // Not one combination of a modifier and a letter, digit, F-key or Space.
        unusable,
        // The keyboard has no key for it.
        noSuchKey,
        // Another program holds it; it may let go.
        taken,
        // The desktop said no later (a portal's user, a session it ended).
        refused,
    };
    virtual ~GlobalShortcut() = default;

    // Replaces any earlier binding. False, with why in problem(), when the
    // desktop cannot give it (taken by another program, no way to ask).
    virtual bool bind(const QKeySequence& combination, Activated activated) = 0;
    virtual void unbind() = 0;
    virtual QString problem() const = 0;
    // The kind of the last refusal, none after a binding that holds.
    virtual Refusal refusal() const = 0;
    // Where the desktop answers later (a portal that asks the user), a bind
    // that returned true can still be refused: refused hears why, once.
    virtual void onRefused(const Refused& refused) { (void)refused; }
};

} // namespace klb
