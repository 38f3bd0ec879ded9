#include "console.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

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
    QByteArray bytes = safe.toUtf8();
    bytes += '\n';
    // One write for the whole line, at once, so a killed process has printed everything it said
    // and the sound threads' lines are never split by another's. A socket is never waited on nor
    // signals a reader gone; a pipe does neither once the app has made its end non-blocking and
    // SIGPIPE ignored. What cannot go out is dropped.
    const char* at = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        ssize_t n = ::send(STDOUT_FILENO, at, left, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK)
            n = ::write(STDOUT_FILENO, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        at += n;
        left -= std::size_t(n);
    }
}

void Console::setSink(Sink s)
{
    sink() = std::move(s);
}

} // namespace klb
