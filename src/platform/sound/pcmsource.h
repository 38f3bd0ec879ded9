#pragma once

#include <QString>
#include <QtGlobal>

namespace klb {

// Interleaved 16-bit stereo PCM read a piece at a time, round and round: a sound being decoded, or
// one decoded before and kept.
class PcmSource {
public:
    virtual ~PcmSource() = default;

    // Up to size bytes (whole frames) into out; 0 at the end or on an error.
    virtual qsizetype read(char* out, qsizetype size) = 0;
    // Back to the first sample.
    virtual void rewind() = 0;
    // Frames per second; known once the first piece has been read.
    virtual int rate() const = 0;
    // Empty unless reading failed.
    virtual QString error() const = 0;
};

} // namespace klb
