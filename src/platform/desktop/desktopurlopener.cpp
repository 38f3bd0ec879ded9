/*
 * Hands a URL to the desktop's handler through QDesktopServices.
 */
#include "desktopurlopener.h"

#include <QDesktopServices>

namespace klb {

void DesktopUrlOpener::open(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

} // namespace klb
