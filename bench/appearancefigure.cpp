#include "figures.h"

#include "benchclock.h"
#include "launch.h"

#include <map>
#include <string>
#include <vector>

namespace klb {

namespace {

// The first painted frame with conf (the app column) against no koulingban.conf (the floor column),
// in alternating runs: a row ≤ 1.02 ×, and a note that starts with what.
void againstNoConf(const Paths& paths, int runs, const std::string& conf, const std::string& row,
                   const std::string& what, Results& out)
{
    std::map<bool, std::vector<double>> ms = firstPaints(paths, runs, conf); // with conf?
    const double withMs = median(ms[true]), withoutMs = median(ms[false]);
    out.rows.push_back({row, fixed(withMs, 1), fixed(withoutMs, 1), fixed(withMs / withoutMs, 3), "≤ 1.02 ×",
                        withMs <= 1.02 * withoutMs ? "yes" : "no"});
    out.notes.push_back(what + " against no koulingban.conf; " + std::to_string(ms[true].size()) + " + " +
                        std::to_string(ms[false].size()) + " alternating runs; p90 " +
                        fixed(percentile(ms[true], 0.9), 1) + " / " + fixed(percentile(ms[false], 0.9), 1) + " ms.");
}

} // namespace

// 外观 深色 against no koulingban.conf: the dark scheme is derived before the first frame, the light
// face never is.
void appearanceStartup(const Paths& paths, int runs, Results& out)
{
    log("first painted frame, 深色 and 浅色");
    againstNoConf(paths, runs, "[display]\nappearance=1\n",
                  "first painted frame, 深色 (app) / 浅色 (floor) (ms, median)", "Appearance: display/appearance=1",
                  out);
}

// 繁體中文 against no koulingban.conf: the catalogue from :/i18n/ and qtbase_zh_TW in place of zh_CN.
void languageStartup(const Paths& paths, int runs, Results& out)
{
    log("first painted frame, 繁體中文 and 简体中文");
    againstNoConf(paths, runs, "[display]\nlanguage=zh_Hant\n",
                  "first painted frame, 繁體中文 (app) / 简体中文 (floor) (ms, median)",
                  "Language: display/language=zh_Hant", out);
}

} // namespace klb
