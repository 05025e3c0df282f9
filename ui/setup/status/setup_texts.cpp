/*
 * Chooses between macOS and other wording for the setup texts, and checks web addresses before
 * handing them to the browser. Both parts have a replaceable setting kept in a function-local
 * static: a forced platform that onMac() consults first, and an opener that openDocs() prefers to
 * the desktop's own. The settings are shared by the whole process, so a test that sets one has to
 * reset it.
 */
#include "ui/setup/status/setup_texts.h"

#include "core/text/i18n.h"

#include <QDesktopServices>

namespace {
std::optional<bool> &macOverride()
{
    static std::optional<bool> value;
    return value;
}

std::function<void(const QUrl &)> &docsOpener()
{
    static std::function<void(const QUrl &)> opener;
    return opener;
}
} // namespace

namespace SetupTexts {

bool onMac()
{
    // Tests whether an override is present, not its value: a forced false still wins over the
    // build platform. An empty optional brings the real platform back.
    if (macOverride())
        return *macOverride();
#ifdef Q_OS_MACOS
    return true;
#else
    return false;
#endif
}

void setMacForTests(std::optional<bool> mac)
{
    macOverride() = mac;
}

QString terminalHint()
{
    if (onMac())
        return ::tr(QStringLiteral("Open Terminal: press ⌘ Space, type “Terminal”, press Return."));
    return ::tr(QStringLiteral("Open a terminal: press Ctrl+Alt+T, or find “Terminal” among your applications."));
}

QString pasteCommandTitle()
{
    if (onMac())
        return ::tr(QStringLiteral("Paste this command and press Return"));
    return ::tr(QStringLiteral("Paste this command and press Enter"));
}

QString togetherBody()
{
    if (onMac())
        return ::tr(QStringLiteral(
            "On the next page, every AI this app can use is listed. For the ones you want: paste one command into "
            "Terminal to install, sign in once, then run a one-line test. The page notices each step by itself."));
    return ::tr(QStringLiteral(
        "On the next page, every AI this app can use is listed. For the ones you want: paste one command into a "
        "terminal to install, sign in once, then run a one-line test. The page notices each step by itself."));
}

} // namespace SetupTexts

namespace SetupLinks {

bool isWebAddress(const QString &address)
{
    // Strict mode rejects malformed text instead of repairing it; spaces around the address are
    // trimmed first and do no harm.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool openDocs(const QString &address)
{
    if (!isWebAddress(address))
        return false;
    // Parsed just as in isWebAddress(), so the address opened is the one that was checked.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (docsOpener())
        docsOpener()(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

void setDocsOpener(std::function<void(const QUrl &)> opener)
{
    // An empty function restores the desktop browser.
    docsOpener() = std::move(opener);
}

} // namespace SetupLinks
