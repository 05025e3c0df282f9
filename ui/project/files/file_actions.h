#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class AppController;
class QWidget;

// What the preview pane does with a file outside the application: download it to a place the
// person picks, or hand a copy of it to the desktop's program for its type.
namespace FileActions {

// Asks for a location (ShellServices::chooseSaveLocation), then downloads `url` there. The
// body is streamed to disk through QSaveFile, so a failed download never harms an existing
// file. Success shows "Saved to {path}" with "Show in folder"; every failure "Could not save: {e}".
void saveFileAs(QWidget *context, AppController *app, const QUrl &url, const QString &suggestedName);

// Downloads the raw file into a private temporary folder and opens that copy with the desktop's
// program: an address with the access token never reaches another program. A web page (HTML or
// SVG) is opened only once the person confirms: its scripts run in the browser unconfined.
void openInBrowser(QWidget *context, AppController *app, const QUrl &rawUrl, const QString &name);

// Whether a file of this name opens in the browser as a page that runs scripts.
bool isScriptedPage(const QString &name);

// Opens a web address (http and https only) in the external browser; anything else is refused.
bool openWebLink(const QUrl &url);

// The desktop's URL opener; tests replace it to see what would have been launched.
using Launcher = std::function<bool(const QUrl &)>;
void setLauncher(Launcher launcher);
bool launch(const QUrl &url);

} // namespace FileActions
