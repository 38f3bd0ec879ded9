/*
 * Finds a process's window, works out from its pixels where to aim, and sends pointer events
 * through XTest. All of it uses the one display connection opened at construction, and ok() must
 * hold before the other calls, since they use m_display unchecked. The calls build on each other:
 * windowOf gives the window for blockCentre, whose point goes to moveTo, and click acts wherever
 * the pointer then is.
 */
#include "xpointer.h"

#include "benchclock.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>

namespace klb {

XPointer::XPointer()
    : m_display(XOpenDisplay(nullptr))
{
    int event, error, major, minor;
    // A server without XTest is treated like no connection, so ok() covers both.
    if (m_display && !XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
}

XPointer::~XPointer()
{
    if (m_display)
        XCloseDisplay(m_display);
}

unsigned long XPointer::windowOf(pid_t pid) const
{
    const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return 0;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        // Xlib hands over 32-bit property items as unsigned long, whatever the size of that type,
        // hence the cast before narrowing to pid_t.
        if (XGetWindowProperty(m_display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success &&
            data && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
            found = children[i];
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return found;
}

std::optional<XPointer::Point> XPointer::blockCentre(unsigned long window) const
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return std::nullopt;
    const int w = attributes.width;
    const int h = attributes.height;
    XImage* image = XGetImage(m_display, window, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    // This one pixel near the left edge stands for the whole background, so nothing else may be
    // drawn there.
    const unsigned long background = XGetPixel(image, 2, h / 2);
    const auto differs = [background](unsigned long p) {
        // One channel off by more than 12 is enough: against a background of 200, 212 still counts
        // as background and 213 does not.
        for (int shift : {0, 8, 16})
            if (std::abs(int((p >> shift) & 0xff) - int((background >> shift) & 0xff)) > 12)
                return true;
        return false;
    };
    int left = w, right = -1, top = h, bottom = -1;
    // Of 700 rows, 175 to 524 are searched, and the box grows to hold every differing pixel.
    for (int y = h / 4; y < h * 3 / 4; ++y)
        for (int x = 0; x < w; ++x)
            if (differs(XGetPixel(image, x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    XDestroyImage(image);
    if (right < 0)
        return std::nullopt;
    int ox = 0, oy = 0;
    Window unused;
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &ox, &oy, &unused);
    // A box from 100 to 299 has its centre at 199; with the window's origin at 50 on the screen, x
    // is 249.
    return Point{ox + (left + right) / 2, oy + (top + bottom) / 2};
}

void XPointer::moveTo(Point at)
{
    XTestFakeMotionEvent(m_display, -1, at.x, at.y, CurrentTime);
    // XSync waits until the server has handled the motion, so a click that follows lands at the
    // new place.
    XSync(m_display, False);
}

std::int64_t XPointer::click()
{
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    // The press is so far only queued in Xlib's buffer; the flush below sends it.
    const std::int64_t at = monotonicNs();
    XFlush(m_display);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XFlush(m_display);
    return at;
}

} // namespace klb
