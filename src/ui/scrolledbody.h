#pragma once

#include "colorscheme.h"

class QVBoxLayout;
class QWidget;

namespace klb {

class Navigator;

// A screen's scaffold: its top bar on the face, and below it a body in the scheme's
// background that scrolls when the window is shorter than it; both follow a change of scheme.
struct ScrolledBody final {
    // Lays page out so; body gets the column its content goes in.
    static QVBoxLayout* install(QWidget* page, QWidget* topBar, QWidget* body, Navigator& navigator);
    // The body's colours: the light scheme keeps the style's own for its controls, the dark one
    // gives them the scheme's.
    static void paint(QWidget& body, const ColorScheme& scheme);
};

} // namespace klb
