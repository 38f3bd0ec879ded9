// Opens the record at argv[1] and, once it is read, changes its practices as argv[2] says:
// "open" (nothing: the upgrade of an older file is the change), "rename ID NAME", "remove ID",
// "join FROM INTO".
// Prints "done" when written. The kill tests hold it at a fault point inside the transaction
// (KOULINGBAN_TEST_HOLD_AT) and kill it there.
#include "sqliterecord.h"
#include "systemclock.h"

#include <QCoreApplication>

#include <cstdio>
#include <utility>

using namespace klb;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    SystemClock clock;
    SqliteRecord record(args[1], clock);
    bool done = false;
    QObject::connect(&record, &PracticeRecord::practicesRead, &app, [&] {
        if (std::exchange(done, true))
            return;
        const QString& verb = args[2];
        if (verb == u"rename" && args.size() == 5) {
            std::vector<Practice> practices = record.practices();
            for (Practice& practice : practices) {
                if (practice.id == args[3])
                    practice.name = args[4];
            }
            record.setPractices(practices);
        } else if (verb == u"remove" && args.size() == 4) {
            record.removePractice(args[3]);
        } else if (verb == u"join" && args.size() == 5) {
            record.joinPractice(args[3], args[4]);
        }
        record.flush();
        std::printf("done\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    record.start();
    return app.exec();
}
