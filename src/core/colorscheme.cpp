/*
 * Takes the hue and chroma of a seed colour, builds palettes from them and fills each role of a
 * light theme with one tone of a palette. The seed's tone is not used, and the error palette does
 * not depend on the seed at all.
 */
#include "colorscheme.h"

#include "hct.h"
#include "tonalpalette.h"

#include <algorithm>

namespace klb {

ColorScheme ColorScheme::lightFromSeed(QRgb seed)
{
    const Hct hct = Hct::fromRgb(seed);
    const double hue = hct.hue();
    // Accents keep the seed's hue at fixed chromas, so a dull seed still yields a lively primary.
    const TonalPalette a1(hue, std::max(48.0, hct.chroma()));
    const TonalPalette a2(hue, 16.0);
    const TonalPalette a3(hue + 60.0, 24.0);
    const TonalPalette n1(hue, 4.0);
    const TonalPalette n2(hue, 8.0);
    const TonalPalette e(25.0, 84.0);

    // The members have no initial values, so each role must be assigned before the return.
    ColorScheme s;
    // The accents and the error colour share one pattern: tone 40 under 100, and the container's
    // 90 under 10, which keeps text and ground far apart.
    s.primary = a1.tone(40);
    s.onPrimary = a1.tone(100);
    s.primaryContainer = a1.tone(90);
    s.onPrimaryContainer = a1.tone(10);
    s.secondary = a2.tone(40);
    s.onSecondary = a2.tone(100);
    s.secondaryContainer = a2.tone(90);
    s.onSecondaryContainer = a2.tone(10);
    s.tertiary = a3.tone(40);
    s.onTertiary = a3.tone(100);
    s.tertiaryContainer = a3.tone(90);
    s.onTertiaryContainer = a3.tone(10);
    s.error = e.tone(40);
    s.onError = e.tone(100);
    s.errorContainer = e.tone(90);
    s.onErrorContainer = e.tone(10);
    s.background = n1.tone(99);
    s.onBackground = n1.tone(10);
    s.surface = n1.tone(99);
    s.onSurface = n1.tone(10);
    s.surfaceVariant = n2.tone(90);
    s.onSurfaceVariant = n2.tone(30);
    s.outline = n2.tone(50);
    s.outlineVariant = n2.tone(80);
    s.shadow = n1.tone(0);
    s.scrim = n1.tone(0);
    s.inverseSurface = n1.tone(20);
    s.inverseOnSurface = n1.tone(95);
    s.inversePrimary = a1.tone(80);
    return s;
}

} // namespace klb
