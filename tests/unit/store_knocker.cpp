// Knocks as fast as it can on the store at argv[1], printing each count once
// its write has been confirmed. The crash test kills it at random moments.
#include "creditdata.h"
#include "preferencefile.h"
#include "preferenceslot.h"

#include <QCoreApplication>

#include <cstdio>

using namespace klb;

namespace {
void knock(QObject* context, PreferenceSlot& preferences)
{
    const QFuture<void> added = CreditData::add(preferences);
    // Read back at once: the count this knock wrote, answered from memory.
    CreditData::load(preferences).then(context, [context, &preferences, added](qint64 count) {
        QFuture<void>(added).then(context, [context, &preferences, count] {
            std::printf("%lld\n", static_cast<long long>(count));
            std::fflush(stdout);
            knock(context, preferences);
        });
    });
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    PreferenceSlot preferences(PreferenceFile::backend(QString::fromLocal8Bit(argv[1])));
    QObject context;
    // Several in flight at once, as fast clicks give.
    for (int i = 0; i < 4; ++i)
        knock(&context, preferences);
    return app.exec();
}
