#pragma once

#include <QString>

// Desktop notifications shown by the host. Showing never blocks and never fails loudly: a
// notification the desktop cannot show is dropped.
class LocalNotifications
{
public:
    static constexpr const char *pluginKey = "velquora.local_notifications";

    virtual ~LocalNotifications() = default;

    // Prepares the service; true when notifications can be shown on this desktop.
    virtual bool initialize() = 0;

    // Shows (or, for an id already shown, replaces) a notification; sound asks for the
    // desktop's notification sound.
    virtual void show(int id, const QString &title, const QString &body, bool sound) = 0;
};
