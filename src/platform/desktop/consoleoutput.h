#pragma once

namespace klb {

// Makes the app's standard output and error safe to write to whatever a shell made them: a pipe
// whose reader went away (`koulingban | head -c1`) fails a write instead of ending the process
// (SIGPIPE ignored), and a pipe or terminal nobody drains fails it instead of blocking (an end of
// this process's own made non-blocking, the shell's left as it was). The console's lines that
// cannot go out are dropped, in every module of the process alike.
class ConsoleOutput final {
public:
    // Once, first thing in main.
    static void install();
};

} // namespace klb
