// Drags the knock volume up and down on the settings file at argv[1], a step every few
// milliseconds, printing each value once it is set, until SIGTERM ends it as it ends the app: the
// event loop returns, and the store flushes as it goes.
#include "inisettingsstore.h"
#include "quitsignals.h"
#include "settings.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace klb;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    IniSettingsStore store(QString::fromLocal8Bit(argv[1]));
    Settings settings(store);
    const QuitSignals quit;
    QTimer step;
    int value = 0;
    QObject::connect(&step, &QTimer::timeout, &step, [&] {
        value = (value + 7) % 101;
        settings.setKnockVolume(value);
        std::printf("%d\n", value);
        std::fflush(stdout);
    });
    step.start(3);
    return app.exec();
}
