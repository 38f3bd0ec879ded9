#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace klb {

// Puts bytes at path for good: "" when done, else why not, for people.
using FileWriter = std::function<QString(const QString& path, const QByteArray& bytes)>;

} // namespace klb
