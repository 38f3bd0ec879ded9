#pragma once

#include <chrono>

namespace klb {

// Where the console's lines go in the running app: standard output, written by a thread of its
// own from a bounded queue, so that a reader who stops reading (a pipe nobody drains) costs lines,
// never the UI thread, and one who went away (stdout into `head`) costs nothing: SIGPIPE is ignored.
class ConsoleOutput final {
public:
    // Once, first thing in main.
    static void install();

    // Waits at most bound for the queued lines to go out; true when they have.
    static bool drain(std::chrono::milliseconds bound);

    // What the queue holds at most; a line that does not fit is dropped, and counted.
    static constexpr long long maxQueuedBytes = 256 * 1024;
};

} // namespace klb
