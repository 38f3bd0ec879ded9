/*
 * Looks up functions in a module's shared library at a fixed path relative to the application, and
 * stops trying after the first failure.
 */
#include "platformmodule.h"

#include "console.h"

#include <QCoreApplication>

namespace klb {

PlatformModule::PlatformModule(const QString& name)
    : m_library(directory() + QLatin1Char('/') + name + QStringLiteral(".so"))
{
}

QString PlatformModule::directory()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/" KLB_MODULE_DIR_FROM_APP);
}

QFunctionPointer PlatformModule::resolve(const char* symbol)
{
    if (m_failed)
        return nullptr;
    if (QFunctionPointer function = m_library.resolve(symbol))
        return function;
    // A missing function sets this too, so later lookups of other symbols also return null.
    m_failed = true;
    Console::line(QStringLiteral("start-up: cannot load %1: %2").arg(m_library.fileName(), m_library.errorString()));
    return nullptr;
}

} // namespace klb
