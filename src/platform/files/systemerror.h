#pragma once

#include "errorkind.h"

#include <QString>

namespace klb {

// A failed system call's errno, as the console and the person are told it.
struct SystemError final {
    enum class Access { read, write };

    static ErrorKind kindOf(int error, Access access);
    static QString text(int error);
};

} // namespace klb
