#pragma once

#include <QRgb>

namespace klb {

// The roles of a light or a dark theme, all opaque colours derived from one seed by the same tonal
// palettes: the dark roles take other tones of them, never colours of their own.
class ColorScheme final {
public:
    static ColorScheme lightFromSeed(QRgb seed);
    static ColorScheme darkFromSeed(QRgb seed);

    // clang-format off
    QRgb primary, onPrimary, primaryContainer, onPrimaryContainer,
         secondary, onSecondary, secondaryContainer, onSecondaryContainer,
         tertiary, onTertiary, tertiaryContainer, onTertiaryContainer,
         error, onError, errorContainer, onErrorContainer,
         background, onBackground, surface, onSurface,
         surfaceVariant, onSurfaceVariant, outline, outlineVariant,
         shadow, scrim, inverseSurface, inverseOnSurface, inversePrimary;  // 0xAARRGGBB
    // clang-format on
    bool dark = false;
};

} // namespace klb
