/*
 * Writes a sine tone through libsndfile in pieces of up to 4096 frames, the same sample in each
 * channel, so memory use does not grow with the length.
 */
#include "testsounds.h"

#include <QFile>

#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <vector>

bool TestSounds::write(const QString& path, Kind kind, double seconds, int rate, int channels, double freq)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    switch (kind) {
    case Kind::wav:
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        break;
    case Kind::flac:
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        break;
    case Kind::vorbis:
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        break;
    case Kind::opus:
        info.format = SF_FORMAT_OGG | SF_FORMAT_OPUS;
        break;
    case Kind::mp3:
        info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        break;
    }
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // A fraction of a frame is cut off. Half a second at 48000 gives 24000 frames: five full
    // pieces of 4096 and a last one of 3520.
    const auto frames = sf_count_t(seconds * rate);
    constexpr sf_count_t Piece = 4096;
    std::vector<short> piece(std::size_t(Piece * channels));
    bool ok = true;
    for (sf_count_t at = 0; ok && at < frames; at += Piece) {
        const sf_count_t n = std::min(Piece, frames - at);
        for (sf_count_t i = 0; i < n; ++i) {
            // Counted from the start of the file, not of the piece, so the phase runs on across
            // pieces.
            const double t = double(at + i) / rate;
            const auto v = short(16384 * std::sin(2 * std::numbers::pi * freq * t));
            for (int c = 0; c < channels; ++c)
                piece[std::size_t(i * channels + c)] = v;
        }
        ok = sf_writef_short(file, piece.data(), n) == n;
    }
    // sf_close stands first so that the file is closed after a failed write too.
    return sf_close(file) == 0 && ok;
}
