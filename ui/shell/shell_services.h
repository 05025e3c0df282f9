#pragma once

#include <QString>

#include <functional>
#include <optional>

class AppController;
class QWidget;

// The dialogs and windows of other parts of the application that the workspace frame, the
// session list and the connect screen open. Each call goes to the real dialog once it exists;
// until then it tells the person plainly that the feature is not built yet.
namespace ShellServices {
void settingsWindow(QWidget *context, AppController *app);
void newTeamDialog(QWidget *context, AppController *app);
void newSessionDialog(QWidget *context, AppController *app);
// The two registries: they return at once (no event loop of their own) and open once the list
// has loaded; one dialog of each at a time. `closed` runs when it has closed (or did not open);
// the fresh list is then in the controller, for the caller to rebuild its choices from.
void providersDialog(QWidget *context, AppController *app, std::function<void()> closed = {});
void clisDialog(QWidget *context, AppController *app, std::function<void()> closed = {});
void checkReferencesDialog(QWidget *context, AppController *app);
void backendLogDialog(QWidget *context, AppController *app);
void brokerDialog(QWidget *context, AppController *app);
// The first-run setup wizard: closed runs once it has closed, or at once when it does not open.
void showSetupWizard(QWidget *context, AppController *app, bool force, std::function<void()> closed);

// Asks where to save a file; done gets the path, or none when the person cancelled. The
// default is the desktop's save chooser; the entry point and tests may replace it.
using SaveChooser = std::function<void(QWidget *context, const QString &title, const QString &suggestedName,
                                       std::function<void(const std::optional<QString> &)> done)>;
void setSaveChooser(SaveChooser chooser);
void chooseSaveLocation(QWidget *context, const QString &title, const QString &suggestedName,
                        std::function<void(const std::optional<QString> &)> done);

// The toast text of a feature that is not there yet: "{feature} is not built yet".
QString notBuiltText(const QString &feature);
} // namespace ShellServices
