/*
 * Turns an errno into the ErrorKind callers act on and into English text for the console. Both are
 * plain lookups without state.
 */
#include "systemerror.h"

#include <cerrno>
#include <cstring>

namespace klb {

ErrorKind SystemError::kindOf(int error, Access access)
{
    switch (error) {
    case 0:
        return ErrorKind::none;
    case ENOSPC:
    case EDQUOT:
        return ErrorKind::diskFull;
    case EACCES:
    case EPERM:
        return access == Access::read ? ErrorKind::noReadPermission : ErrorKind::noWritePermission;
    case EROFS:
        return ErrorKind::readOnlyDisk;
    case ENOENT:
        // A write may create its file, so a missing name there means the folder is missing.
        return access == Access::read ? ErrorKind::notFound : ErrorKind::folderNotFound;
    case ENOTDIR:
        return ErrorKind::folderNotFound;
    case EISDIR:
    case ENXIO:
    case ENODEV:
        return ErrorKind::notAFile;
    case EFBIG:
        return ErrorKind::tooBig;
    case EIO:
        return ErrorKind::ioError;
    default:
        return ErrorKind::other;
    }
}

QString SystemError::text(int error)
{
    // strerror follows the locale; the console is English.
    const char* name = strerrorname_np(error);
    // Both lookups return null for a number glibc does not know, hence the fallbacks below; ENOSPC
    // reads "No space left on device (ENOSPC)".
    const char* description = strerrordesc_np(error);
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(description ? description : "unknown error"),
                                         QString::fromUtf8(name ? name : "?"));
}

} // namespace klb
