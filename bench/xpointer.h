#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

struct _XDisplay;

namespace klb {

// Real pointer input on the X server, the way xdotool makes it (XTest), and what it needs to aim:
// a process's window and the woodblock in it.
class XPointer final {
public:
    struct Point {
        int x = 0;
        int y = 0;
    };

    XPointer();
    ~XPointer();
    XPointer(const XPointer&) = delete;
    XPointer& operator=(const XPointer&) = delete;

    bool ok() const { return m_display != nullptr; }
    // The mapped top-level window of the process; 0 while it has none.
    unsigned long windowOf(pid_t pid) const;
    // On the screen: the centre of the one thing drawn in the middle half of the window, apart
    // from its background.
    std::optional<Point> blockCentre(unsigned long window) const;

    void moveTo(Point at);
    // A press and release of the left button where the pointer is; returns CLOCK_MONOTONIC just
    // before the press leaves for the server.
    std::int64_t click();

private:
    _XDisplay* m_display = nullptr;
};

} // namespace klb
