#include "pcmresample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace klb::pcmresample {

namespace {

// Taps on each side of a sample, at the lower rate: a few hundredths of a dB of ripple, under 1 ms.
constexpr int HalfTaps = 16;
// The kernel is read from a table this fine (points per input sample), between two points linearly.
constexpr int TablePoints = 256;

double sinc(double x)
{
    if (std::abs(x) < 1e-9)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double blackman(double x, double half)
{
    // x in [-half, half]
    const double t = (x + half) / (2 * half);
    return 0.42 - 0.5 * std::cos(2 * std::numbers::pi * t) + 0.08 * std::cos(4 * std::numbers::pi * t);
}

} // namespace

QByteArray convert(const QByteArray& pcm, int from, int to)
{
    if (from == to || from <= 0 || to <= 0)
        return pcm;
    const auto* in = reinterpret_cast<const std::int16_t*>(pcm.constData());
    const qint64 inFrames = pcm.size() / 4;
    const qint64 outFrames = inFrames * to / from;
    QByteArray out(qsizetype(outFrames * 4), Qt::Uninitialized);
    auto* o = reinterpret_cast<std::int16_t*>(out.data());
    // Below the lower Nyquist frequency: downsampling widens the kernel by the ratio.
    const double cutoff = std::min(1.0, double(to) / from);
    const double half = HalfTaps / cutoff;
    const double step = double(from) / to;
    // One half of the symmetric kernel, computed once rather than at every tap.
    std::vector<double> kernel(std::size_t(std::ceil(half * TablePoints)) + 2);
    for (std::size_t k = 0; k < kernel.size(); ++k) {
        const double x = double(k) / TablePoints;
        kernel[k] = x >= half ? 0.0 : cutoff * sinc(cutoff * x) * blackman(x, half);
    }
    const auto weight = [&kernel](double x) {
        const double p = std::abs(x) * TablePoints;
        const auto k = std::size_t(p);
        if (k + 1 >= kernel.size())
            return 0.0;
        const double frac = p - double(k);
        return kernel[k] + frac * (kernel[k + 1] - kernel[k]);
    };
    for (qint64 f = 0; f < outFrames; ++f) {
        const double at = double(f) * step;
        const auto first = qint64(std::ceil(at - half));
        const auto last = qint64(std::floor(at + half));
        double left = 0;
        double right = 0;
        for (qint64 i = std::max<qint64>(first, 0); i <= std::min(last, inFrames - 1); ++i) {
            const double x = double(i) - at;
            const double w = weight(x);
            left += w * in[2 * i];
            right += w * in[2 * i + 1];
        }
        o[2 * f] = std::int16_t(std::clamp(std::lround(left), -32768L, 32767L));
        o[2 * f + 1] = std::int16_t(std::clamp(std::lround(right), -32768L, 32767L));
    }
    return out;
}

} // namespace klb::pcmresample
