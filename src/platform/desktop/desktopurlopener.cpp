/*
 * Hands the URL to Qt's desktop services and returns their answer unchanged.
 */
#include "desktopurlopener.h"

#include <QDesktopServices>

namespace klb {

bool DesktopUrlOpener::open(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace klb
