#pragma once

#include <QString>

#include <functional>
#include <optional>

class AppController;
class PreferencesStore;
class QWidget;

// The windows and dialogs that the workspace frame and the screens open while another screen
// family (or the kit) owns them. The families implement them; the shell hands them in at start
// (ui/shell/screen_services.cpp), so a screen never includes the family that owns a dialog.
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
// Forgets which onboarding tours were shown, so that each shows again.
void resetTours(PreferencesStore &prefs);

// Asks where to save a file; done gets the path, or none when the person cancelled. The
// default is the desktop's save chooser; the entry point and tests may replace it.
using SaveChooser = std::function<void(QWidget *context, const QString &title, const QString &suggestedName,
                                       std::function<void(const std::optional<QString> &)> done)>;
void setSaveChooser(SaveChooser chooser);
void chooseSaveLocation(QWidget *context, const QString &title, const QString &suggestedName,
                        std::function<void(const std::optional<QString> &)> done);

struct Implementations {
    std::function<void(QWidget *, AppController *)> settingsWindow;
    std::function<void(QWidget *, AppController *)> newTeamDialog;
    std::function<void(QWidget *, AppController *)> newSessionDialog;
    std::function<void(QWidget *, AppController *, std::function<void()>)> providersDialog;
    std::function<void(QWidget *, AppController *, std::function<void()>)> clisDialog;
    std::function<void(QWidget *, AppController *)> checkReferencesDialog;
    std::function<void(QWidget *, AppController *, bool, std::function<void()>)> showSetupWizard;
    std::function<void(PreferencesStore &)> resetTours;
};
// Hands in the implementations; a call whose implementation is missing does nothing (a
// `closed` runs at once) and says so in the log.
void provide(Implementations implementations);
} // namespace ShellServices
