/*
 * Shows notifications through the desktop's D-Bus service, or through the tray icon where that
 * service cannot be had. initialize() chooses the route that show() then follows. Calls to the
 * service do not block: their replies arrive later through the event loop and fill in the markup
 * flag and the service's ids, which later show() calls read.
 */
#include "host/plugins/desktop_notifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace {

const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");

bool serviceAvailable(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface *iface = bus.interface();
    if (!iface)
        return false;
    const QString name = QString::fromLatin1(DesktopNotifications::serviceName);
    if (iface->isServiceRegistered(name).value())
        return true;
    // A service that is not running still counts if the bus can start it on demand.
    return iface->activatableServiceNames().value().contains(name);
}

} // namespace

DesktopNotifications::DesktopNotifications(QSystemTrayIcon *tray, QObject *parent)
    : QObject(parent), m_tray(tray)
{
}

DesktopNotifications::DesktopNotifications(QSystemTrayIcon *tray, const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus), m_tray(tray)
{
}

bool DesktopNotifications::initialize()
{
    // A bus given to the constructor is kept; otherwise the session bus is first used here.
    if (!m_bus)
        m_bus = QDBusConnection::sessionBus();
    if (serviceAvailable(*m_bus)) {
        m_route = Route::Service;
        askCapabilities();
    } else if (m_tray && QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages())
        m_route = Route::Tray;
    else
        m_route = Route::None;
    return m_route != Route::None;
}

void DesktopNotifications::show(int id, const QString &title, const QString &body, bool sound)
{
    switch (m_route) {
    case Route::None:
        return;
    // The tray route uses neither id nor sound, and passes the body on unescaped.
    case Route::Tray:
        if (m_tray)
            m_tray->showMessage(title, body, QSystemTrayIcon::Information);
        return;
    case Route::Service:
        break;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("velquora"));
    if (sound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), objectPath,
                                                       interfaceName, QStringLiteral("Notify"));
    // The second argument is the notification to replace: 0 asks for a new one, while an id the
    // service returned earlier updates that one in place. The final -1 leaves the expiry time to
    // the service.
    const QString appName = QGuiApplication::applicationDisplayName();
    // Until the service has said whether it reads markup, bodies are escaped: shown with an
    // entity too many rather than read as markup.
    call << (appName.isEmpty() ? QStringLiteral("Velquora") : appName) << m_serviceIds.value(id, 0u)
         << QString() << title << escapedBody(body, m_bodyMarkup.value_or(true)) << QStringList() << hints
         << qint32(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call), this);
    // The service's id is known only once the reply is in, so a second show() with the same id
    // before then still sends 0. An error leaves the stored id as it was.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<uint> reply = *w;
        if (!reply.isError())
            m_serviceIds.insert(id, reply.value());
        w->deleteLater();
    });
}

void DesktopNotifications::askCapabilities()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), objectPath, interfaceName,
                                                       QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<QStringList> reply = *w;
        // This sets the flag either way: a failed reply counts as no markup, and from then on
        // bodies go out unescaped.
        m_bodyMarkup = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
        w->deleteLater();
    });
}

QString DesktopNotifications::escapedBody(const QString &body, bool markup)
{
    // A service that reads no markup would show entities literally, so the text stays as it is;
    // with markup, "a<b" goes out as "a&lt;b".
    if (!markup)
        return body;
    // toHtmlEscaped writes "&", "<", ">" and the double quote as entities, but not the single quote.
    return body.toHtmlEscaped().replace(u'\'', QLatin1String("&apos;"));
}
