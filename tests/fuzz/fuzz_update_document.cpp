// libFuzzer target: the update document as any server could send it. The
// first line of the input is the Content-Type, the rest the body.
#include "upgradeutil.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = input.indexOf('\n');
    const QByteArray contentType = newline < 0 ? QByteArray("application/json") : input.left(newline);
    const QByteArray body = newline < 0 ? input : input.mid(newline + 1);
    QString failure;
    const auto version = klb::UpgradeUtil::versionFromDocument(contentType, body, &failure);
    // A result carries no lower-case v; a failure always says why.
    if (version ? version->contains(u'v') : failure.isEmpty())
        __builtin_trap();
    return 0;
}
