#pragma once

#include <QByteArray>
#include <QString>

namespace klb {

// Reads a small file of the app's own without ever waiting on it: a FIFO, a
// device or a file bigger than asked is refused unread, not opened for good.
class BoundedFile final {
public:
    struct Read {
        QByteArray bytes;
        bool absent = false; // nothing there, or a directory: no file of ours
        QString error;       // why it was not read; "" when it was
    };

    static Read read(const QString& path, qint64 maxBytes);
};

} // namespace klb
