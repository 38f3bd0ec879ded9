#pragma once

#include "colorscheme.h"

class QVBoxLayout;
class QWidget;

namespace klb {

// A screen's scaffold: its top bar, and below it a body in the scheme's
// background that scrolls when the window is shorter than it.
struct ScrolledBody final {
    // Lays page out so; body gets the column its content goes in.
    static QVBoxLayout* install(QWidget* page, QWidget* topBar, QWidget* body, const ColorScheme& scheme);
};

} // namespace klb
