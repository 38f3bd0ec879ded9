#pragma once

#include "console.h"

#include <QStringList>

namespace klb::test {

// The console's lines kept in a test's list instead of going to standard output, until release()
// or its end: a member started in init() and released in cleanup(), or a local around a call.
class ConsoleCapture final {
public:
    ConsoleCapture() = default;
    explicit ConsoleCapture(QStringList* lines) { into(lines); }
    ~ConsoleCapture() { release(); }
    Q_DISABLE_COPY_MOVE(ConsoleCapture)

    // Every line from now on appended to lines, emptied first.
    void into(QStringList* lines)
    {
        lines->clear();
        Console::setSink([lines](const QString& line) { lines->append(line); });
        m_capturing = true;
    }
    // Every line from now on said nowhere.
    void drop()
    {
        Console::setSink([](const QString&) {});
        m_capturing = true;
    }
    // Standard output again.
    void release()
    {
        if (m_capturing)
            Console::setSink({});
        m_capturing = false;
    }

private:
    bool m_capturing = false;
};

} // namespace klb::test
