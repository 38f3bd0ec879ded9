#pragma once

#include <QString>

// Sound files made for a test: a tone of so many seconds, in the kind asked for.
struct TestSounds final {
    enum class Kind { wav, flac, vorbis, opus, mp3 };

    // A sine at freq Hz, half of full scale; false if libsndfile cannot write it.
    static bool write(const QString& path, Kind kind, double seconds, int rate = 48000, int channels = 2,
                      double freq = 440.0);
};
