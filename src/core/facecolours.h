#pragma once

#include "colorscheme.h"

#include <QRgb>

namespace klb {

// The colours of the app's face: the knock screen, the top bars, 小木板 and the about screen, and the
// small buttons on them. The light face is the brand's own (the seed, white and the merit's antique
// white), known without deriving a scheme; the dark one takes the dark scheme's roles.
struct FaceColours {
    QRgb face;        // the background
    QRgb onFace;      // titles, icons and the focus ring on it
    QRgb ink;         // the merit line, its rounds and "功德 +1"
    QRgb control;     // the small buttons' discs
    QRgb onControl;   // their icons: 0 keeps the icons' own colours
    QRgb controlRing; // the focus ring and the washes inside a disc

    static constexpr FaceColours light() { return {0xFF842029, 0xFFFFFFFF, 0xFFFAEBD7, 0xFFFFFFFF, 0, 0xFF842029}; }
    static FaceColours of(const ColorScheme& scheme)
    {
        if (!scheme.dark)
            return light();
        return {scheme.background,     scheme.onBackground,     scheme.primary,
                scheme.surfaceVariant, scheme.onSurfaceVariant, scheme.primary};
    }
};

} // namespace klb
