// sound-server pulseaudio|pipewire [SINK...]: a private sound server for scripts (bench/run), as the
// tests start it, with null sinks besides "nullsink". Prints the address and the server's process
// ids on one line, then runs until its input closes.
#include "soundserver.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using namespace klb;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString kind = args.value(0);
    if (kind != u"pulseaudio" && kind != u"pipewire") {
        std::fprintf(stderr, "usage: sound-server pulseaudio|pipewire [SINK...]\n");
        return 2;
    }
    SoundServer server(kind == u"pipewire" ? SoundServer::Kind::pipeWire : SoundServer::Kind::pulseAudio);
    if (!SoundServer::available(server.kind()) || !server.start())
        return 1;
    for (const QString& sink : args.mid(1)) {
        if (!server.addSink(sink))
            return 1;
    }
    QStringList pids;
    for (qint64 pid : server.processIds())
        pids << QString::number(pid);
    std::printf("%s %s\n", qPrintable(server.address()), qPrintable(pids.join(u',')));
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        if (::read(0, &byte, 1) != 1)
            QCoreApplication::quit();
    });
    const int result = QCoreApplication::exec();
    server.stop();
    return result;
}
