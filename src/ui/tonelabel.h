#pragma once

#include "colorscheme.h"

#include <QString>

class QLabel;

namespace klb {

class Navigator;

// The statistics screen's plain texts: wrapped, in the scheme role's colour, following the navigator's scheme.
struct ToneLabel final {
    static QLabel* make(Navigator& navigator, const QString& text, int size, QRgb ColorScheme::*colour,
                        const QString& name = {});
};

} // namespace klb
