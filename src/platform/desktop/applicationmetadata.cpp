/*
 * Hands out the application object's version as an already finished future.
 */
#include "applicationmetadata.h"

#include <QCoreApplication>

namespace klb {

QFuture<QString> ApplicationMetadata::productVersion()
{
    return QtFuture::makeReadyFuture(QCoreApplication::applicationVersion());
}

} // namespace klb
