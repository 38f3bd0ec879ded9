/*
 * Converts linear sRGB to CAM16 hue, chroma and lightness and back, under one fixed set of viewing
 * conditions. The forward path multiplies by a single matrix into cone space, scales and
 * compresses each channel, then reads the three values from the opponent signals. The reverse path
 * solves for those signals and undoes the steps in the opposite order. Both take their constants
 * from one Conditions object, built on first use and only read afterwards.
 */
#include "cam16.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace klb {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = std::numbers::pi;

Vec3 mul(const Mat3& m, const Vec3& v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// Divides the adjugate by the determinant, so m must not be singular.
Mat3 inverse(const Mat3& m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat3 r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Cofactor of (j, i), with the cyclic index trick supplying the sign.
            const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
            r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
        }
    }
    return r;
}

// Linear sRGB to XYZ (Y of white = 100), built from the sRGB primaries and the D65 white chromaticity.
Mat3 srgbToXyz()
{
    const double xy[4][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}};
    Mat3 p{};
    // Each column is one primary scaled to Y = 1, with X = x/y and Z = (1 - x - y)/y; red gives X
    // = 0.64/0.33, about 1.94.
    for (int c = 0; c < 3; ++c) {
        p[0][c] = xy[c][0] / xy[c][1];
        p[1][c] = 1.0;
        p[2][c] = (1.0 - xy[c][0] - xy[c][1]) / xy[c][1];
    }
    const Vec3 white{xy[3][0] / xy[3][1], 1.0, (1.0 - xy[3][0] - xy[3][1]) / xy[3][1]};
    // The weights that make the three primaries add up to white, so that (1, 1, 1) maps to the
    // white point.
    const Vec3 s = mul(inverse(p), white);
    for (auto& row : p)
        for (int c = 0; c < 3; ++c)
            row[c] *= s[c] * 100.0;
    return p;
}

// The viewing conditions, computed once; sRGB goes straight to CAM16 cone space through one matrix.
struct Conditions {
    Mat3 rgbToCone;
    Mat3 coneToRgb;
    Vec3 degree; // per-channel von Kries factor, with the incomplete adaptation already mixed in
    double fl, c, nc, nbb, z, aw, chromaScale;

    Conditions()
    {
        constexpr Mat3 m16{
            {{0.401288, 0.650173, -0.051461}, {-0.250268, 1.204414, 0.045854}, {-0.002079, 0.048952, 0.953127}}};
        const Mat3 toXyz = srgbToXyz();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                rgbToCone[i][j] = m16[i][0] * toXyz[0][j] + m16[i][1] * toXyz[1][j] + m16[i][2] * toXyz[2][j];
        coneToRgb = inverse(rgbToCone);

        const double yb = 100.0 * std::pow((50.0 + 16.0) / 116.0, 3.0); // Y of L* 50
        // With yb about 18.4, this is about 11.7: the light that the grey background reflects
        // under 200 lux.
        const double la = 200.0 / kPi * yb / 100.0;
        const double f = 1.0;
        c = 0.69;
        nc = f;
        const double d = std::clamp(f * (1.0 - std::exp((-la - 42.0) / 92.0) / 3.6), 0.0, 1.0);
        const double k = 1.0 / (5.0 * la + 1.0);
        const double k4 = k * k * k * k;
        fl = k4 * la + 0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * la);
        const double n = yb / 100.0;
        nbb = 0.725 / std::pow(n, 0.2);
        z = 1.48 + std::sqrt(n);
        chromaScale = std::pow(1.64 - std::pow(0.29, n), 0.73);

        const Vec3 white = mul(rgbToCone, {1.0, 1.0, 1.0});
        for (int i = 0; i < 3; ++i)
            degree[i] = d * 100.0 / white[i] + 1.0 - d;
        // compress() reads fl and achromatic() reads nbb, so this has to come after both are set.
        Vec3 w;
        for (int i = 0; i < 3; ++i)
            w[i] = compress(white[i] * degree[i]);
        aw = achromatic(w);
    }

    // Post-adaptation response without CAM16's +0.1 offset, which cancels out everywhere it is used.
    double compress(double v) const
    {
        // The power is taken of the magnitude and the sign put back, because a negative base would
        // give NaN. The result stays below 400 in magnitude.
        const double p = std::pow(fl * std::abs(v) / 100.0, 0.42);
        return std::copysign(400.0 * p / (p + 27.13), v);
    }

    // Solves compress() for its input: p = 27.13a / (400 - a). It needs a magnitude below 400,
    // which toLinearRgb() checks before calling.
    double expand(double v) const
    {
        const double a = std::abs(v);
        return std::copysign(100.0 / fl * std::pow(27.13 * a / (400.0 - a), 1.0 / 0.42), v);
    }

    double achromatic(const Vec3& r) const { return (2.0 * r[0] + r[1] + 0.05 * r[2]) * nbb; }

    static double eccentricity(double hueRadians) { return 0.25 * (std::cos(hueRadians + 2.0) + 3.8); }
};

const Conditions& conditions()
{
    static const Conditions c;
    return c;
}

} // namespace

Cam16::Cam16(double hue, double chroma, double lightness)
    : m_hue(hue)
    , m_chroma(chroma)
    , m_lightness(lightness)
{
}

Cam16 Cam16::fromLinearRgb(const std::array<double, 3>& rgb)
{
    const Conditions& vc = conditions();
    Vec3 r = mul(vc.rgbToCone, rgb);
    for (int i = 0; i < 3; ++i)
        r[i] = vc.compress(r[i] * vc.degree[i]);

    const double a = r[0] - 12.0 * r[1] / 11.0 + r[2] / 11.0;
    const double b = (r[0] + r[1] - 2.0 * r[2]) / 9.0;
    const double hr = std::atan2(b, a);
    double hue = hr * 180.0 / kPi;
    // atan2 gives -180 to 180 degrees; -90 becomes 270.
    if (hue < 0.0)
        hue += 360.0;

    // A negative response would turn pow() into NaN, so it counts as 0 and gives lightness 0.
    // White has a ratio of 1 and gives 100.
    const double j = 100.0 * std::pow(std::max(vc.achromatic(r), 0.0) / vc.aw, vc.c * vc.z);
    // The 0.305 is what the offset left out of compress() adds to this sum, 0.1 * (1 + 1 + 1.05).
    // It also keeps the divisor above zero for black.
    const double t = 50000.0 / 13.0 * vc.nc * vc.nbb * Conditions::eccentricity(hr) * std::hypot(a, b) /
                     (r[0] + r[1] + 1.05 * r[2] + 0.305);
    const double chroma = std::pow(t, 0.9) * std::sqrt(j / 100.0) * vc.chromaScale;
    return Cam16(hue, chroma, j);
}

std::optional<std::array<double, 3>> Cam16::toLinearRgb(double hue, double chroma, double lightness)
{
    const Conditions& vc = conditions();
    const double hr = hue * kPi / 180.0;
    const double ch = std::cos(hr), sh = std::sin(hr);
    // Undoes the chroma formula of fromLinearRgb(). At lightness 0 that would divide by zero, so t
    // is 0 and the result is black whatever the chroma.
    const double t =
        lightness > 0.0 ? std::pow(chroma / (std::sqrt(lightness / 100.0) * vc.chromaScale), 1.0 / 0.9) : 0.0;
    // The achromatic response without nbb, that is 2r + g + 0.05b of the compressed channels.
    const double p2 = vc.aw * std::pow(lightness / 100.0, 1.0 / (vc.c * vc.z)) / vc.nbb;

    // Solving the forward equations for the opponent magnitude along the hue direction.
    const double den =
        23.0 * 50000.0 / 13.0 * vc.nc * vc.nbb * Conditions::eccentricity(hr) + t * (11.0 * ch + 108.0 * sh);
    // Written as a negated comparison so that NaN is turned away as well.
    if (!(den > 0.0))
        return std::nullopt;
    const double gamma = 23.0 * t * (p2 + 0.305) / den;
    const double a = gamma * ch, b = gamma * sh;

    // Inverts the equations for p2, a and b. For a grey, a = b = 0 and each channel is 460 * p2 /
    // 1403; weighted by 2 + 1 + 0.05 = 3.05 they give p2 again.
    Vec3 r{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0, (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
           (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    for (int i = 0; i < 3; ++i) {
        // No colour compresses to 400 or more, and expand() would divide by zero or take a power
        // of a negative number.
        if (std::abs(r[i]) >= 400.0)
            return std::nullopt;
        r[i] = vc.expand(r[i]) / vc.degree[i];
    }
    return mul(vc.coneToRgb, r);
}

} // namespace klb
