/*
 * Derives the light and the dark roles from one seed colour. Palettes makes six tonal palettes of
 * it, and each role is one tone of one palette, from 0 (black) to 100 (white). A role and its "on"
 * partner share a palette and lie at least 50 tones apart, which keeps text readable on its
 * ground.
 */
#include "colorscheme.h"

#include "hct.h"
#include "tonalpalette.h"

#include <algorithm>

namespace klb {

namespace {

struct Palettes {
    // A seed of chroma 20 gets a primary palette of 48, one of chroma 70 keeps its 70. The error
    // palette ignores the seed, so errors stay red whatever colour is chosen.
    explicit Palettes(QRgb seed)
        : hct(Hct::fromRgb(seed))
        // Accents keep the seed's hue at fixed chromas, so a dull seed still yields a lively primary.
        , a1(hct.hue(), std::max(48.0, hct.chroma()))
        , a2(hct.hue(), 16.0)
        , a3(hct.hue() + 60.0, 24.0)
        , n1(hct.hue(), 4.0)
        , n2(hct.hue(), 8.0)
        , e(25.0, 84.0)
    {
    }
    // Has to stay the first member: the palettes below are initialised from it.
    Hct hct;
    TonalPalette a1, a2, a3, n1, n2, e;
};

} // namespace

ColorScheme ColorScheme::lightFromSeed(QRgb seed)
{
    const Palettes p(seed);
    const TonalPalette &a1 = p.a1, &a2 = p.a2, &a3 = p.a3, &n1 = p.n1, &n2 = p.n2, &e = p.e;

    // The colour members have no default value, so a role added to the class needs a line here and
    // in darkFromSeed.
    ColorScheme s;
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
    // The dark scheme's primary (tone 80), since it is drawn on the dark inverseSurface.
    s.inversePrimary = a1.tone(80);
    return s;
}

ColorScheme ColorScheme::darkFromSeed(QRgb seed)
{
    const Palettes p(seed);
    const TonalPalette &a1 = p.a1, &a2 = p.a2, &a3 = p.a3, &n1 = p.n1, &n2 = p.n2, &e = p.e;

    // The light roles' tones mirrored: accents light on dark containers, text light on a near-black neutral.
    ColorScheme s;
    // False by default, which lightFromSeed relies on.
    s.dark = true;
    s.primary = a1.tone(80);
    s.onPrimary = a1.tone(20);
    s.primaryContainer = a1.tone(30);
    s.onPrimaryContainer = a1.tone(90);
    s.secondary = a2.tone(80);
    s.onSecondary = a2.tone(20);
    s.secondaryContainer = a2.tone(30);
    s.onSecondaryContainer = a2.tone(90);
    s.tertiary = a3.tone(80);
    s.onTertiary = a3.tone(20);
    s.tertiaryContainer = a3.tone(30);
    s.onTertiaryContainer = a3.tone(90);
    s.error = e.tone(80);
    s.onError = e.tone(20);
    s.errorContainer = e.tone(30);
    s.onErrorContainer = e.tone(90);
    s.background = n1.tone(10);
    s.onBackground = n1.tone(90);
    s.surface = n1.tone(10);
    s.onSurface = n1.tone(90);
    s.surfaceVariant = n2.tone(30);
    s.onSurfaceVariant = n2.tone(80);
    s.outline = n2.tone(60);
    // The same colour as surfaceVariant here, while in the light scheme the two are 10 tones
    // apart.
    s.outlineVariant = n2.tone(30);
    s.shadow = n1.tone(0);
    s.scrim = n1.tone(0);
    s.inverseSurface = n1.tone(90);
    s.inverseOnSurface = n1.tone(20);
    s.inversePrimary = a1.tone(40);
    return s;
}

} // namespace klb
