#pragma once

#include "syncmerge.h"

#include <QString>

#include <map>
#include <optional>

namespace klb {

// The sync folder's side of the work, on its thread only: this computer's file written, the others' read
// (each again only when its size or time changed) and merged.
class SyncScan final {
public:
    struct Outcome {
        SyncMerged merged;
        // The other computers' knocks, every practice together.
        RecordTally elsewhere;
        // The same by practice, under the id each file has it by.
        std::map<QString, RecordTally> elsewhereBy;
        // The folder gone, or this computer's file not written: none when both are fine.
        ErrorKind folderProblem = ErrorKind::none;
        // The first file that could not be read, and why.
        QString problemFile;
        ErrorKind fileProblem = ErrorKind::none;
    };

    // Writes own (when asked) to statePath and into the folder, then reads the folder (when asked).
    Outcome run(const QString& folder, const SyncFile& own, bool write, const QString& statePath, bool read = true);
    // This computer's file as kept beside its record; nullopt when there is none yet (or it cannot be read).
    static std::optional<SyncFile> loadState(const QString& statePath);
    static RecordTally elsewhere(const std::vector<SyncFile>& files, const QString& self,
                                 std::map<QString, RecordTally>* byPractice = nullptr);

private:
    struct Seen {
        qint64 modifiedNs = 0;
        qint64 size = -1;
        std::optional<SyncFile> file;
        ErrorKind why = ErrorKind::none;
    };
    ErrorKind write(const QString& folder, const SyncFile& own, const QString& statePath);
    void read(const QString& folder, const SyncFile& own, Outcome& outcome);

    std::map<QString, Seen> m_seen;
};

} // namespace klb
