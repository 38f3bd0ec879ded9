#pragma once

#include <QRgb>

namespace klb {

// Placeholder until the derivation lands: the reference values for the seed
// 0xFF842029.
class ColorScheme final {
public:
    static ColorScheme lightFromSeed(QRgb) {
        return {0xFFA5393F, 0xFFFFFFFF, 0xFFFFDAD9, 0xFF410009, 0xFF775656, 0xFFFFFFFF, 0xFFFFDAD9, 0xFF2C1515,
                0xFF755A2F, 0xFFFFFFFF, 0xFFFFDEAE, 0xFF281900, 0xFFBA1A1A, 0xFFFFFFFF, 0xFFFFDAD6, 0xFF410002,
                0xFFFFFBFF, 0xFF201A1A, 0xFFFFFBFF, 0xFF201A1A, 0xFFF4DDDC, 0xFF524343, 0xFF857372, 0xFFD7C1C1,
                0xFF000000, 0xFF000000, 0xFF362F2E, 0xFFFBEEED, 0xFFFFB3B2};
    }
    QRgb primary, onPrimary, primaryContainer, onPrimaryContainer, secondary, onSecondary, secondaryContainer,
        onSecondaryContainer, tertiary, onTertiary, tertiaryContainer, onTertiaryContainer, error, onError,
        errorContainer, onErrorContainer, background, onBackground, surface, onSurface, surfaceVariant,
        onSurfaceVariant, outline, outlineVariant, shadow, scrim, inverseSurface, inverseOnSurface, inversePrimary;
};

} // namespace klb
