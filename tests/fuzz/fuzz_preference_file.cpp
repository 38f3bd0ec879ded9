// libFuzzer target: the preference file as anything could have left it. The input is the file's
// bytes; reading it either gives entries (and a credit that is a count, or a refusal of it) or
// refuses the file with a reason, and never crashes, wraps or reads past its bound.
#include "creditdata.h"
#include "preferencefile.h"
#include "preferenceslot.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

const QString& filePath()
{
    static const QString path = [] {
        std::atexit([] { QFile::remove(filePath()); });
        return QDir::tempPath() + QStringLiteral("/fuzz_preference_file-%1.json").arg(::getpid());
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(filePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return 0;
    }
    klb::PreferenceFile store(filePath());
    bool read = false;
    try {
        store.load();
        read = true;
    } catch (const klb::PreferenceError& error) {
        // A refusal always says why.
        if (error.what()[0] == '\0')
            __builtin_trap();
    }
    // Read means a JSON object within the bound.
    if (read && (bytes.size() > klb::PreferenceFile::maxBytes || !QJsonDocument::fromJson(bytes).isObject()))
        __builtin_trap();
    if (read) {
        klb::PreferenceSlot slot(klb::PreferenceFile::backend(filePath()));
        QFuture<qint64> credit = klb::CreditData::load(slot);
        try {
            if (credit.result() < 0)
                __builtin_trap();
        } catch (const klb::PreferenceError&) {
        }
    }
    return 0;
}
