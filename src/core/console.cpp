#include "console.h"

#include <algorithm>
#include <cstdio>

namespace klb {

namespace {
Console::Sink& sink()
{
    static Console::Sink s;
    return s;
}
// A line is one line on a terminal, whatever a file name or a server's answer in it holds: no
// control character gets through to move the cursor, clear the screen or start a new line.
QString escaped(const QString& text)
{
    const auto control = [](QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0); };
    if (std::none_of(text.cbegin(), text.cend(), control))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (control(c))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace

void Console::line(const QString& text)
{
    const QString safe = escaped(text);
    if (sink()) {
        sink()(safe);
        return;
    }
    const QByteArray bytes = safe.toUtf8();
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
