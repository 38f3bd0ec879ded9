#pragma once

#include "colorscheme.h"

#include <QString>

class QPushButton;

namespace klb {

class Navigator;

// The statistics screen's buttons: tonal, their focus a 2 px ring in the primary colour.
struct TonalButton final {
    // Its text in the scheme's role ink; it follows the navigator's scheme.
    static QPushButton* make(Navigator& navigator, const QString& text, const QString& name, QRgb ColorScheme::*ink);
    static void paint(QPushButton& button, const ColorScheme& scheme, QRgb ink);
};

} // namespace klb
