/*
 * Checks an address's scheme and required parts before the desktop is asked to open it.
 */
#include "host/plugins/browser_url_launcher.h"

#include <QDesktopServices>

bool BrowserUrlLauncher::isAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mail address has its recipient in the path, not the host.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool BrowserUrlLauncher::openExternal(const QUrl &url)
{
    if (!isAllowed(url))
        return false;
    return QDesktopServices::openUrl(url);
}
