#pragma once

#include "practice.h"

namespace klb {

class Settings;

// A practice's round size and daily goal as they apply: its own, else 设置's (0 in either: none).
class PracticeTargets final {
public:
    static int roundSize(const Practice& practice, const Settings& settings);
    static int dailyGoal(const Practice& practice, const Settings& settings);
};

} // namespace klb
