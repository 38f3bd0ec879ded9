#include "hct.h"

#include "cam16.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace klb {

namespace {

using Vec3 = std::array<double, 3>;

// Luminance weights of linear sRGB: the middle row of its XYZ matrix.
constexpr Vec3 kLuminance{0.2126390058715103, 0.7151686787677559, 0.0721923153607337};

double linearize(int channel)
{
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

int delinearize(double v)
{
    const double e = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    return std::clamp(int(std::lround(e * 255.0)), 0, 255);
}

double luminance(const Vec3& rgb)
{
    return kLuminance[0] * rgb[0] + kLuminance[1] * rgb[1] + kLuminance[2] * rgb[2];
}

double toneFromLuminance(double y)
{
    constexpr double e = 216.0 / 24389.0, k = 24389.0 / 27.0;
    return y > e ? 116.0 * std::cbrt(y) - 16.0 : k * y;
}

double luminanceFromTone(double tone)
{
    constexpr double k = 24389.0 / 27.0;
    const double f = (tone + 16.0) / 116.0;
    return tone > 8.0 ? f * f * f : tone / k;
}

QRgb fromLinear(const Vec3& rgb)
{
    return qRgb(delinearize(rgb[0]), delinearize(rgb[1]), delinearize(rgb[2]));
}

bool inGamut(const Vec3& rgb)
{
    constexpr double slack = 1e-9;
    return std::all_of(rgb.begin(), rgb.end(), [](double v) { return v >= -slack && v <= 1.0 + slack; });
}

// The colour of this hue and chroma with luminance y, found by bisecting CAM16 lightness; luminance rises with
// it, and lightnesses too low for the chroma have no colour at all, which counts as too dark.
std::optional<Vec3> atLuminance(double hue, double chroma, double y)
{
    double lo = 0.0, hi = 110.0;
    std::optional<Vec3> best;
    for (int i = 0; i < 60; ++i) {
        const double j = 0.5 * (lo + hi);
        const auto rgb = Cam16::toLinearRgb(hue, chroma, j);
        if (!rgb || luminance(*rgb) < y) {
            lo = j;
        } else {
            hi = j;
            best = rgb;
        }
    }
    return best;
}

// The corners of the sRGB cube's cross-section at luminance y, in order around it.
std::vector<Vec3> section(double y)
{
    std::vector<Vec3> corners;
    for (int free = 0; free < 3; ++free) {
        const int a = (free + 1) % 3, b = (free + 2) % 3;
        for (int edge = 0; edge < 4; ++edge) {
            Vec3 v{};
            v[a] = edge & 1;
            v[b] = edge >> 1;
            v[free] = (y - kLuminance[a] * v[a] - kLuminance[b] * v[b]) / kLuminance[free];
            const bool duplicate = std::any_of(corners.begin(), corners.end(), [&](const Vec3& c) {
                return std::abs(c[0] - v[0]) + std::abs(c[1] - v[1]) + std::abs(c[2] - v[2]) < 1e-12;
            });
            if (v[free] >= 0.0 && v[free] <= 1.0 && !duplicate)
                corners.push_back(v);
        }
    }
    // Red and blue span the plane, so the polygon's order is the angle around its centre in them.
    double cr = 0.0, cb = 0.0;
    for (const Vec3& v : corners) {
        cr += v[0] / double(corners.size());
        cb += v[2] / double(corners.size());
    }
    std::sort(corners.begin(), corners.end(), [cr, cb](const Vec3& p, const Vec3& q) {
        return std::atan2(p[2] - cb, p[0] - cr) < std::atan2(q[2] - cb, q[0] - cr);
    });
    return corners;
}

// Signed hue difference in (-180, 180].
double hueOffset(const Vec3& rgb, double hue)
{
    const double d = std::fmod(Cam16::fromLinearRgb(rgb).hue() - hue + 540.0, 360.0) - 180.0;
    return d == -180.0 ? 180.0 : d;
}

// Where the segment from p to q has the hue, if it sweeps across it.
std::optional<Vec3> hueCrossing(const Vec3& p, const Vec3& q, double hue)
{
    const double dp = hueOffset(p, hue);
    const double dq = hueOffset(q, hue);
    if ((dp > 0.0) == (dq > 0.0) || std::abs(dp - dq) >= 180.0)
        return std::nullopt;
    double lo = 0.0, hi = 1.0;
    const auto at = [&](double s) {
        return Vec3{p[0] + s * (q[0] - p[0]), p[1] + s * (q[1] - p[1]), p[2] + s * (q[2] - p[2])};
    };
    for (int i = 0; i < 50; ++i) {
        const double s = 0.5 * (lo + hi);
        if ((hueOffset(at(s), hue) > 0.0) == (dp > 0.0))
            lo = s;
        else
            hi = s;
    }
    return at(0.5 * (lo + hi));
}

} // namespace

Hct::Hct(double hue, double chroma, double tone)
    : m_hue(hue)
    , m_chroma(chroma)
    , m_tone(tone)
{
}

Hct Hct::fromRgb(QRgb rgb)
{
    const Vec3 linear{linearize(qRed(rgb)), linearize(qGreen(rgb)), linearize(qBlue(rgb))};
    const Cam16 cam = Cam16::fromLinearRgb(linear);
    return Hct(cam.hue(), cam.chroma(), toneFromLuminance(luminance(linear)));
}

QRgb Hct::toRgb(double hue, double chroma, double tone)
{
    const double y = luminanceFromTone(std::clamp(tone, 0.0, 100.0));
    hue = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0);
    if (chroma < 1e-4 || tone <= 1e-4 || tone >= 100.0 - 1e-4)
        return fromLinear({y, y, y});

    const auto exact = atLuminance(hue, chroma, y);
    if (exact && inGamut(*exact))
        return fromLinear(*exact);

    // Out of gamut: the hue's crossings of the gamut's edge at this tone are the candidates. Near white, where the
    // display white itself is tinted, a hue can cross twice (least and most chroma) or not at all.
    const std::vector<Vec3> outline = section(y);
    std::optional<Vec3> best;
    double bestDistance = 0.0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const auto crossing = hueCrossing(outline[i], outline[(i + 1) % outline.size()], hue);
        if (!crossing)
            continue;
        const double distance = std::abs(Cam16::fromLinearRgb(*crossing).chroma() - chroma);
        if (!best || distance < bestDistance) {
            best = crossing;
            bestDistance = distance;
        }
    }
    if (best)
        return fromLinear(*best);

    // The hue is missing at this tone: settle on the corner whose hue lies nearest below it, so the result
    // stays put as the hue wanders through the gap.
    const auto below = [hue](const Vec3& v) { return std::fmod(hue - Cam16::fromLinearRgb(v).hue() + 720.0, 360.0); };
    return fromLinear(*std::min_element(outline.begin(), outline.end(),
                                        [&](const Vec3& a, const Vec3& b) { return below(a) < below(b); }));
}

} // namespace klb
