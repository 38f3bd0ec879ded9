#pragma once

#include <array>
#include <optional>

namespace klb {

// CAM16 appearance of a colour seen on an sRGB display: an ambient of 200 lux, a mid-grey (L* 50)
// background and an average surround. Colours are linear sRGB triples, 1.0 being the display white.
class Cam16 final {
public:
    static Cam16 fromLinearRgb(const std::array<double, 3>& rgb);

    // The colour of this appearance, which may lie outside [0, 1]; none where no colour has it.
    static std::optional<std::array<double, 3>> toLinearRgb(double hue, double chroma, double lightness);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double lightness() const { return m_lightness; }

private:
    Cam16(double hue, double chroma, double lightness);

    double m_hue;
    double m_chroma;
    double m_lightness;
};

} // namespace klb
