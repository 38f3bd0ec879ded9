#pragma once

#include "colorscheme.h"

#include <QString>

class QPushButton;

namespace klb {

// The statistics screen's buttons: tonal, their focus a 2 px ring in the primary colour.
struct TonalButton final {
    static QPushButton* make(const ColorScheme& scheme, const QString& text, const QString& name, QRgb ink);
};

} // namespace klb
