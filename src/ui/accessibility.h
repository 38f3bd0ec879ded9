#pragma once

#include <QAccessible>

class QWidget;

namespace klb {

// What the painted controls tell assistive technology: roles Qt cannot guess
// (the window, dialogs, notices, the woodblock, links), switch states, and
// the application's own name.
class Accessibility final {
public:
    // Once, after the application object exists and before any window shows.
    static void install();
    // For a painted widget without a class of its own, for example a link.
    static void setRole(QWidget* widget, QAccessible::Role role);
};

} // namespace klb
