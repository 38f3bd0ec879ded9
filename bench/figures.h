#pragma once

// The figures of the benchmark table, each adding its rows and notes.
#include "benchcommon.h"

#include <map>
#include <string>
#include <vector>

namespace klb {

class XPointer;

void startup(const Paths& paths, int runs, Results& out);
void peakRss(const Paths& paths, int runs, double pcmBytes, XPointer& pointer, Results& out);
void cpu(const Paths& paths, int runs, int seconds, const Servers& server, XPointer& pointer, Results& out);
void autoKnock(const Paths& paths, int seconds, const Servers& server, XPointer& pointer, Results& out);
// The tray icon and the bus name: idle CPU, peak RSS, a knock over D-Bus to sound.
void desktop(const Paths& paths, int runs, int seconds, const Servers& server, XPointer& pointer, Results& out);
void clicks(const Paths& paths, int launches, XPointer& pointer, Results& out);
void settingsStartup(const Paths& paths, int runs, Results& out);
void appearanceStartup(const Paths& paths, int runs, Results& out);
// 20 practices against one, each from a record file of its own.
void practicesStartup(const Paths& paths, int runs, Results& out);
// First paints of alternating runs with conf as koulingban.conf (true) and none (false).
std::map<bool, std::vector<double>> firstPaints(const Paths& paths, int runs, const std::string& conf);
// The first frame with 显示本次 on against off; auto-knock at 0.5 s: its cost, every strike heard.
void sittingStartup(const Paths& paths, int runs, Results& out);
void fastAutoKnock(const Paths& paths, int seconds, const Servers& server, Results& out);
// The first frame under 繁體中文 against 简体中文, the default.
void languageStartup(const Paths& paths, int runs, Results& out);
void bell(const Paths& paths, int launches, XPointer& pointer, Results& out);
void store(const Paths& paths, int seconds, Results& out);
void sizes(const Paths& paths, Results& out);
// The native PipeWire probe's knocks: how long after a knock is wanted it is handed to PipeWire.
void nativeKnocks(const Paths& paths, Results& out);

} // namespace klb
