// Restores the backup at argv[2] over the record at argv[1], with the merit of the
// preference file at argv[3], and prints the outcome. The kill test holds it at a
// fault point of the restore (KOULINGBAN_TEST_HOLD_AT) and kills it there.
#include "backupshelf.h"
#include "preferencefile.h"
#include "preferenceslot.h"
#include "recordbackupshelf.h"
#include "sqliterecord.h"
#include "systemclock.h"

#include <QCoreApplication>

#include <cstdio>
#include <utility>

using namespace klb;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    PreferenceSlot preferences(PreferenceFile::backend(QString::fromLocal8Bit(argv[3])));
    SystemClock clock;
    SqliteRecord record(QString::fromLocal8Bit(argv[1]), clock);
    RecordBackupShelf shelf(record, preferences);
    BackupShelf::Backup backup;
    backup.file = QString::fromLocal8Bit(argv[2]);
    QObject::connect(&shelf, &BackupShelf::restored, &app, [](const BackupShelf::Backup&, bool, ErrorKind error) {
        std::printf("restored: %d\n", int(error));
        std::fflush(stdout);
        QCoreApplication::exit(error == ErrorKind::none ? 0 : 1);
    });
    // Once the record is read, as the window only offers a restore then.
    bool asked = false;
    QObject::connect(&record, &PracticeRecord::changed, &app, [&] {
        if (record.isLoaded() && !std::exchange(asked, true))
            shelf.restore(backup, true);
    });
    record.start();
    return app.exec();
}
