#include "console.h"

#include <cstdio>

namespace klb {

namespace {
Console::Sink& sink()
{
    static Console::Sink s;
    return s;
}
} // namespace

void Console::line(const QString& text)
{
    if (sink()) {
        sink()(text);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    // The sound threads say things too: a line is never split by another's.
    flockfile(stdout);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // Unbuffered by line so a killed process has printed everything it said.
    std::fflush(stdout);
    funlockfile(stdout);
}

void Console::setSink(Sink s)
{
    sink() = std::move(s);
}

} // namespace klb
