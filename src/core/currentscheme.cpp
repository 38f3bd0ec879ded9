/*
 * Picks between two cached schemes by the current mode; both stay cached, so switching back and
 * forth derives nothing again.
 */
#include "currentscheme.h"

namespace klb {

CurrentScheme::CurrentScheme(QRgb seed, QObject* parent)
    : QObject(parent)
    , m_seed(seed)
{
}

const ColorScheme& CurrentScheme::scheme() const
{
    std::optional<ColorScheme>& kept = m_dark ? m_darkScheme : m_light;
    if (!kept)
        kept = m_dark ? ColorScheme::darkFromSeed(m_seed) : ColorScheme::lightFromSeed(m_seed);
    return *kept;
}

FaceColours CurrentScheme::face() const
{
    return m_dark ? FaceColours::of(scheme()) : FaceColours::light();
}

void CurrentScheme::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    // Set before the signal, so a slot that calls scheme() or face() gets the new colours.
    m_dark = dark;
    emit changed();
}

} // namespace klb
