#pragma once

class PluginRegistry;
#include <QString>
class QSystemTrayIcon;
class QWidget;

// Registers the native halves of the five plug-ins, in this fixed order: the file and folder
// picker, local notifications, the preferences store, the URL launcher and the web view. The
// services are owned by window; tray (may be null) carries notifications where the desktop has
// no notification service. preferencesFile empty means the user's own preferences file.
void RegisterGeneratedPlugins(PluginRegistry *registry, QWidget *window, QSystemTrayIcon *tray,
                              const QString &preferencesFile = {});
