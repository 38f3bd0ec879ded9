#include "compositionroot.h"

#include <QApplication>

int main(int argc, char* argv[])
{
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
