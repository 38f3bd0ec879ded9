#pragma once

#include <QString>

namespace klb {

// One practice a person counts apart: its own merit, record, round and goal.
struct Practice final {
    // Never changes, renaming keeps it; what other computers know it by.
    QString id;
    QString name;
    // -1: as in 设置.
    int roundSize = -1;
    int dailyGoal = -1;

    // The practice every install starts with, named 功德: the same id on every computer, so that
    // their counts of it meet.
    static inline const QString firstId = QStringLiteral("gongde");
    static inline const QString firstName = QStringLiteral("功德");
    static constexpr int maxNameLength = 20;
    static constexpr int maxCount = 100;
};

enum class PracticeNameProblem {
    none,
    empty,
    tooLong,
    duplicate,
    controlCharacter,
    // Practice::maxCount practices already (add only).
    tooMany,
};

} // namespace klb
