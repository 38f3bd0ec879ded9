// Knocks five times on the preference file at argv[1], resets the merit and says "offered" once the
// reset is on disk, with its undo's window open; with "undo" as argv[2] it then undoes it and says
// "undone" once that is on disk. Either way it stays, its window open, until it is killed.
#include "eventlooptimer.h"
#include "fakes.h"
#include "knocksession.h"
#include "knockundo.h"
#include "preferencefile.h"
#include "preferencemeritstore.h"
#include "preferenceslot.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace klb;

namespace {
void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const bool undo = argc > 2 && QByteArray(argv[2]) == "undo";
    PreferenceSlot preferences(PreferenceFile::backend(QString::fromLocal8Bit(argv[1])));
    PreferenceMeritStore store(preferences);
    test::FakeRecord record;
    KnockSession session(store, record, EventLoopTimer::factory());
    KnockUndo undoing(session, EventLoopTimer::factory());
    QObject::connect(&undoing, &KnockUndo::resetOffered, &app, [&] {
        preferences.store().flush();
        say("offered");
        if (!undo)
            return;
        undoing.undoReset();
        // The undo's write follows its read of the merit, on the event loop.
        QTimer::singleShot(0, &app, [&] {
            preferences.store().flush();
            say("undone");
        });
    });
    for (int i = 0; i < 5; ++i)
        session.knock();
    session.resetMerit();
    return app.exec();
}
