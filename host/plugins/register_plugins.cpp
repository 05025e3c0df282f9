/*
 * Creates the host's plug-in services and publishes them in the registry under the key their
 * interface declares. The window is passed as parent to the services, so they live as long as it
 * does, and the registry receives plain pointers.
 */
#include "host/plugins/register_plugins.h"

#include "engine/plugin_registry.h"
#include "host/plugins/browser_url_launcher.h"
#include "host/plugins/desktop_notifications.h"
#include "host/plugins/dialog_file_picker.h"
#include "host/plugins/preferences_plugin.h"
#include "host/plugins/text_web_view.h"

#include <QWidget>

namespace {

template<typename Interface>
void publish(PluginRegistry *registry, Interface *service)
{
    // The explicit Interface argument at the call converts the new object to that base before it
    // is published, so the registry gets the interface's pointer and key, not the concrete
    // class's.
    registry->registrarForPlugin(QString::fromLatin1(Interface::pluginKey))->publish(service);
}

} // namespace

void RegisterGeneratedPlugins(PluginRegistry *registry, QWidget *window, QSystemTrayIcon *tray,
                              const QString &preferencesFile)
{
    publish<FilePicker>(registry, new DialogFilePicker(window, window));
    publish<LocalNotifications>(registry, new DesktopNotifications(tray, window));
    publish<PreferencesStore>(registry, new PreferencesPlugin(preferencesFile.isEmpty()
                                                                  ? SettingsPreferencesStore::defaultFilePath()
                                                                  : preferencesFile,
                                                              window));
    publish<UrlLauncher>(registry, new BrowserUrlLauncher(window));
    publish<WebViewFactory>(registry, new TextWebViewFactory(window));
}
