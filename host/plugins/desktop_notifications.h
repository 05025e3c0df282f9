#pragma once

#include "engine/plugins/local_notifications.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <QSystemTrayIcon>

// Notifications through the desktop's notification service (org.freedesktop.Notifications on
// the session bus); where no such service runs, the tray icon's balloon message stands in.
class DesktopNotifications : public QObject, public LocalNotifications
{
    Q_OBJECT

public:
    static constexpr const char *serviceName = "org.freedesktop.Notifications";

    explicit DesktopNotifications(QSystemTrayIcon *tray, QObject *parent = nullptr);

    bool initialize() override;
    void show(int id, const QString &title, const QString &body, bool sound) override;

    enum class Route { None, Service, Tray };
    Route route() const { return m_route; }

private:
    QPointer<QSystemTrayIcon> m_tray;
    Route m_route = Route::None;
    // Our ids to the service's ids, so that showing an id again replaces its notification.
    QHash<int, uint> m_serviceIds;
};
