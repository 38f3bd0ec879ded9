#pragma once

#include <QRgb>

namespace klb {

// The roles of a light theme, all opaque colours derived from one seed by tonal palettes.
class ColorScheme final {
public:
    static ColorScheme lightFromSeed(QRgb seed);

    // clang-format off
    QRgb primary, onPrimary, primaryContainer, onPrimaryContainer,
         secondary, onSecondary, secondaryContainer, onSecondaryContainer,
         tertiary, onTertiary, tertiaryContainer, onTertiaryContainer,
         error, onError, errorContainer, onErrorContainer,
         background, onBackground, surface, onSurface,
         surfaceVariant, onSurfaceVariant, outline, outlineVariant,
         shadow, scrim, inverseSurface, inverseOnSurface, inversePrimary;  // 0xAARRGGBB
    // clang-format on
};

} // namespace klb
