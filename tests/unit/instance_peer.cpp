// Another process on the single instance's local socket, run by the test as this user or as another:
//   instance_peer connect NAME   connects, asks to be shown, prints "connected"
//   instance_peer listen NAME    holds the name, prints "listening", then "asked" for each connection
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    const QString& name = args.at(2);
    if (args.at(1) == QLatin1String("connect")) {
        QLocalSocket socket;
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        socket.connectToServer(name);
        if (!socket.waitForConnected(2000))
            return 1;
        std::puts("connected");
        std::fflush(stdout);
        socket.write("show\n");
        socket.waitForBytesWritten(2000);
        socket.disconnectFromServer();
        return 0;
    }
    QLocalServer server;
    server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!server.listen(name))
        return 1;
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&server] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            std::puts("asked");
            std::fflush(stdout);
            socket->deleteLater();
        }
    });
    std::puts("listening");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
