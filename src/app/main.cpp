#include "commandline.h"
#include "compositionroot.h"
#include "consoleoutput.h"

#include <QApplication>

#include <malloc.h>

int main(int argc, char* argv[])
{
    // Before anything is said: a closed or undrained standard output never stops the app.
    klb::ConsoleOutput::install();
    // Answered before any window, lock or bus, as a command-line program does.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const klb::CommandLine command = klb::CommandLine::parse(args);
    if (command.outcome() != klb::CommandLine::Outcome::run)
        return command.respond();
    // Two malloc arenas rather than one for each thread that allocates: the threads here are few and
    // quiet, and every arena keeps its own partly used pages.
    mallopt(M_ARENA_MAX, 2);
    QApplication app(argc, argv);
    klb::CompositionRoot::setUpApplication();
    klb::CompositionRoot root;
    if (!root.claimInstance(command.action()))
        return 0;
    // Quit with nothing running to quit: done.
    if (command.action() == QLatin1String("quit"))
        return 0;
    root.showWindow(command.atLogin() && command.action().isEmpty());
    root.perform(command.action());
    const int result = app.exec();
    root.shutDown();
    return result;
}
