/*
 * Resolves a practice's targets: a negative value falls back to the settings, while 0 counts as
 * the practice's own choice.
 */
#include "practicetargets.h"

#include "settings.h"

namespace klb {

int PracticeTargets::roundSize(const Practice& practice, const Settings& settings)
{
    return practice.roundSize >= 0 ? practice.roundSize : settings.roundSize();
}

int PracticeTargets::dailyGoal(const Practice& practice, const Settings& settings)
{
    return practice.dailyGoal >= 0 ? practice.dailyGoal : settings.dailyGoal();
}

} // namespace klb
