// libFuzzer target: a computer's file in the sync folder, as a sync tool or another version left it.
#include "syncfile.h"
#include "syncmerge.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    klb::ErrorKind why = klb::ErrorKind::other;
    const auto file = klb::SyncFile::fromJson(input, &why);
    if (file.has_value() != (why == klb::ErrorKind::none))
        __builtin_trap();
    if (!file)
        return 0;
    // What was read writes and reads back as it was, and merges with itself (a conflict copy) to no negative figure.
    const auto again = klb::SyncFile::fromJson(file->toJson());
    if (!again || again->toJson() != file->toJson())
        __builtin_trap();
    const klb::SyncMerged merged = klb::SyncMerge::merge({*file, *again});
    for (const auto& [id, practice] : merged.practices) {
        if (practice.merit < 0 || practice.knocks.total() < 0)
            __builtin_trap();
    }
    return 0;
}
