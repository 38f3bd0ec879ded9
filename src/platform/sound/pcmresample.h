#pragma once

#include <QByteArray>

namespace klb::pcmresample {

// 16-bit stereo PCM at rate from, as it sounds at rate to: a windowed sinc, low-passed below the lower
// of the two Nyquist frequencies. For the one-shot sounds, which share voices made for one rate.
QByteArray convert(const QByteArray& pcm, int from, int to);

} // namespace klb::pcmresample
