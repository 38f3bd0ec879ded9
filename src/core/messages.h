#pragma once

#include "errorkind.h"

#include <QString>

#include <span>

namespace klb {

// Every message the app shows a person (notices, problems, refusals), in one
// table, so that each is written once and a test can read them all.
enum class Message {
    exported,
    exportFailed,
    imported,
    importEmpty,
    importFailed,
    importBusy,
    restored,
    restoredKept,
    restoreFailed,
    restoreLeftovers,
    recordUnreadable,
    recordUnsaved,
    csvLine,
    csvShape,
    csvInFuture,
    csvBefore1900,
    csvNegative,
    csvTooMany,
    csvTooBig,
    csvBinary,
    csvNotUtf8,
    csvShapeNamed,
    csvPracticeName,
    csvTooManyPractices,
    practicesAtMost,
    practiceNameUnusable,
    autoKnockOn,
    autoKnockOff,
    goalMet,
    roundDone,
    shortcutInvalid,
    meritUnreadable,
    meritSetAsideFailed,
    meritNotSaving,
    noBrowser,
    soundUnavailable,
    soundRefused,
    soundTooBig,
    soundTooLong,
    soundKnockTooLong,
    soundBellTooLong,
    soundNotAudio,
    soundNotKept,
    soundTaken,
    soundKeptLost,
    syncFolderProblem,
    syncFileSkipped,
    resetDone,
    undoAction,
    resetUndone,
    knockTakenBack,
    stillInTray,
    reminderTitle,
    reminderBody,
    reminderKnock,
    reminderOpen,
};

struct Messages final {
    struct Entry {
        Message message;
        // The Simplified Chinese source text, UTF-8, as translate() takes it; %1, %2: what the message names.
        const char* text;
    };
    struct KindEntry {
        ErrorKind kind;
        const char* text;
    };

    // Translated into the language the app shows.
    static QString text(Message message);
    // ErrorKind::none has no text.
    static QString of(ErrorKind kind);

    static std::span<const Entry> all();
    static std::span<const KindEntry> kinds();
};

} // namespace klb
