/*
 * Gives the application version, read at the call, as a future that has already finished.
 */
#include "appmetadata.h"

#include <QCoreApplication>
#include <QPromise>

namespace klb {

QFuture<QString> ApplicationMetadata::productVersion()
{
    QPromise<QString> promise;
    promise.start();
    promise.addResult(QCoreApplication::applicationVersion());
    promise.finish();
    return promise.future();
}

} // namespace klb
