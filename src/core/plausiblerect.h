#pragma once

#include <QRect>

namespace klb {

// A window's rectangle as read from a file: its edges within what any screen could have, so that
// its width, height and centre are computed without overflow. Reads the edges only, which take
// no arithmetic.
inline bool isPlausibleRect(const QRect& rect)
{
    constexpr int reach = 1 << 24;
    const auto within = [](int edge) { return edge > -reach && edge < reach; };
    return within(rect.left()) && within(rect.top()) && within(rect.right()) && within(rect.bottom()) &&
           rect.left() <= rect.right() && rect.top() <= rect.bottom();
}

} // namespace klb
