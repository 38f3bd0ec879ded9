// Another process on the single instance's local socket and lock, run by the test as this user or
// as another:
//   instance_peer connect PATH   connects, prints "connected", and "answered" once it hears back
//   instance_peer lock PATH      holds a lock on PATH, prints "locked", answers no one
//   instance_peer run DATADIR    runs as the app would, prints "running", then "asked" for each request
#include "singleinstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

void say(const char* what)
{
    std::puts(what);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    const QString& target = args.at(2);
    if (args.at(1) == QLatin1String("connect")) {
        QLocalSocket socket;
        socket.connectToServer(target);
        if (!socket.waitForConnected(2000))
            return 1;
        say("connected");
        while (socket.bytesAvailable() < 6 && socket.waitForReadyRead(2000)) {
        }
        if (socket.readAll() == "shown\n")
            say("answered");
        return 0;
    }
    if (args.at(1) == QLatin1String("lock")) {
        const int fd = ::open(QFile::encodeName(target).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return 1;
        say("locked");
        return QCoreApplication::exec();
    }
    klb::SingleInstance instance(target);
    QObject::connect(&instance, &klb::SingleInstance::activationRequested, &app, [] { say("asked"); });
    if (!instance.claim())
        return 1;
    say("running");
    return QCoreApplication::exec();
}
