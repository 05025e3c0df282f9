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
// program: an address with the access token never reaches another program. The copy is named by
// us after the type the desktop will see in it (`DesktopType`, by name and content); unless that
// type is inert (a picture, a PDF, plain text…) the person is asked first: a page's scripts run
// in the browser unconfined, and a launcher, a script or an executable may run.
void openInBrowser(QWidget *context, AppController *app, const QUrl &rawUrl, const QString &name);

// Opens a web address (http and https only) in the external browser; anything else is refused.
bool openWebLink(const QUrl &url);

// The desktop's URL opener; tests replace it to see what would have been launched.
using Launcher = std::function<bool(const QUrl &)>;
void setLauncher(Launcher launcher);
bool launch(const QUrl &url);

} // namespace FileActions
