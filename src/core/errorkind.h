#pragma once

namespace klb {

// Why a port could not do what it was asked, in words a person can be told;
// the port says the technical detail on the console.
enum class ErrorKind {
    none,
    diskFull,
    noReadPermission,
    noWritePermission,
    readOnlyDisk,
    notFound,
    folderNotFound,
    notAFile, // a folder, a FIFO, a device: anything but a regular file
    tooBig,
    damaged, // read, and not what it should be
    newerVersion,
    notReadYet,
    busy, // the same thing is already under way
    ioError,
    other,
};

} // namespace klb
