// libFuzzer target: a file picked as one of the user's own sounds, whatever its bytes.
#include "sounddecoder.h"
#include "soundfilecheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // As a knock: at most 2 s is ever decoded, so a header that claims hours costs nothing.
    const klb::SoundFileCheck::Report report = klb::SoundFileCheck::ofBytes(input, klb::SoundUse::knock);
    // Taken with its bytes and a sound within bounds, or refused with a reason and nothing else.
    if (report.verdict.ok()) {
        if (report.bytes.size() != input.size() || report.frames <= 0 || report.rate < klb::SoundDecoder::LeastRate ||
            report.rate > klb::SoundDecoder::MostRate ||
            report.frames > qint64(report.rate) * klb::SoundFiles::knockSeconds)
            __builtin_trap();
        // What plays is what was checked.
        const klb::SoundDecoder::Result played = klb::SoundDecoder::decode(input, klb::SoundFiles::knockSeconds);
        if (!played.ok() || played.frames() != report.frames || played.rate != report.rate)
            __builtin_trap();
    } else if (!report.bytes.isEmpty() || report.detail.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
