#pragma once

#include <QLibrary>
#include <QString>

namespace klb {

// A piece of the platform built as a module and loaded when first used, from the app's own module
// directory (never a search path), so that its outside libraries cost a start nothing.
class PlatformModule final {
public:
    explicit PlatformModule(const QString& name);

    // The module's function, or null when the module or the function is missing (said once).
    QFunctionPointer resolve(const char* symbol);

    // Where the modules are, beside the running app as they are installed.
    static QString directory();

private:
    QLibrary m_library;
    bool m_failed = false;
};

} // namespace klb
