#include "compositionroot.h"

#include <QApplication>

#include <malloc.h>

int main(int argc, char* argv[])
{
    // Two malloc arenas rather than one for each thread that allocates: the threads here are few and
    // quiet, and every arena keeps its own partly used pages.
    mallopt(M_ARENA_MAX, 2);
    QApplication app(argc, argv);
    klb::CompositionRoot::setUpApplication();
    klb::CompositionRoot root;
    if (!root.claimInstance())
        return 0;
    root.showWindow();
    const int result = app.exec();
    root.shutDown();
    return result;
}
