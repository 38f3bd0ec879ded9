#pragma once

#include <QString>

#include <functional>

namespace klb {

// The application's log: plain lines on standard output, nothing else; a control character in
// a line is written as \xNN.
class Console final {
public:
    using Sink = std::function<void(const QString&)>;

    static void line(const QString& text);

    // Tests capture the lines; an empty sink restores standard output.
    static void setSink(Sink sink);
};

} // namespace klb
