#pragma once

#include "engine/plugins/local_notifications.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <QSystemTrayIcon>

#include <optional>

// Notifications through the desktop's notification service (org.freedesktop.Notifications on
// the session bus); where no such service runs, the tray icon's balloon message stands in.
class DesktopNotifications : public QObject, public LocalNotifications
{
    Q_OBJECT

public:
    static constexpr const char *serviceName = "org.freedesktop.Notifications";

    // On the session bus, reached only when the notifications are initialised: connecting to it
    // starts the bus's own thread and a round trip, which the window's first frame must not wait on.
    explicit DesktopNotifications(QSystemTrayIcon *tray, QObject *parent = nullptr);
    // On another bus than the session bus (a test's private bus).
    DesktopNotifications(QSystemTrayIcon *tray, const QDBusConnection &bus, QObject *parent = nullptr);

    bool initialize() override;
    void show(int id, const QString &title, const QString &body, bool sound) override;

    enum class Route { None, Service, Tray };
    Route route() const { return m_route; }
    bool knowsServiceId(int id) const { return m_serviceIds.contains(id); }
    // Whether the service reads markup in bodies ("body-markup"); none until it has answered.
    std::optional<bool> bodyMarkup() const { return m_bodyMarkup; }

    // A body as the service shows it: with markup read, "&", "<", ">" and quotes are written as
    // entities, so that text (an agent's name, a path with "<") is shown as it is and never read
    // as markup that would fail to parse or swallow a part. The summary is plain text to every
    // service and goes as it is.
    static QString escapedBody(const QString &body, bool markup);

private:
    void askCapabilities();

    std::optional<QDBusConnection> m_bus;
    QPointer<QSystemTrayIcon> m_tray;
    Route m_route = Route::None;
    // Our ids to the service's ids, so that showing an id again replaces its notification.
    QHash<int, uint> m_serviceIds;
    std::optional<bool> m_bodyMarkup;
};
