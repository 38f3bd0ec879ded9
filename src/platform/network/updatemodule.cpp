// The update lookup as a module the app loads only when the about screen first asks: Qt Network and
// the TLS, Kerberos and proxy libraries it brings stay out of every start.
#include "upgradeutil.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT void klb_latest_version(QFuture<QString>* out)
{
    *out = klb::UpgradeUtil::getLatestVersion();
}
