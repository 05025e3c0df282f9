// The shell composes the screens; here it hands the service room what each screen family
// implements, so that a screen opens another family's dialog (or shows its view) through the
// room and never includes that family or the shell.

#include "core/app_controller.h"
#include "ui/onboarding/tour_controller.h"
#include "ui/project/files/refs_check.h"
#include "ui/services/centre_actions.h"
#include "ui/services/shell_services.h"
#include "ui/services/work_services.h"
#include "ui/setup/settings/settings_window.h"
#include "ui/setup/wizard/setup_wizard.h"
#include "ui/teams/agent_dialogs/add_agent_dialog.h"
#include "ui/teams/agent_dialogs/role_dialog.h"
#include "ui/teams/agent_dialogs/send_back_dialog.h"
#include "ui/teams/agent_dialogs/settings_dialog.h"
#include "ui/teams/new_team/new_session_dialog.h"
#include "ui/teams/new_team/new_team_dialog.h"
#include "ui/teams/registries/clis_dialog.h"
#include "ui/teams/registries/providers_dialog.h"
#include "ui/work/changes/diff_pane.h"
#include "ui/work/team/agent_actions.h"
#include "ui/work/team/agent_badges.h"
#include "ui/work/team/release_gate.h"

#include <QCoreApplication>
#include <QJsonObject>

namespace {

void provideScreenServices()
{
    ShellServices::Implementations shell;
    shell.settingsWindow = [](QWidget *context, AppController *app) { ::settingsWindow(context, app); };
    shell.newTeamDialog = [](QWidget *context, AppController *app) { ::newTeamDialog(context, app); };
    shell.newSessionDialog = [](QWidget *context, AppController *app) { ::newSessionDialog(context, app); };
    shell.providersDialog = [](QWidget *context, AppController *app, std::function<void()> closed) {
        ::providersDialog(context, app, std::move(closed));
    };
    shell.clisDialog = [](QWidget *context, AppController *app, std::function<void()> closed) {
        ::clisDialog(context, app, std::move(closed));
    };
    shell.checkReferencesDialog = [](QWidget *context, AppController *app) { ::checkReferencesDialog(context, app); };
    shell.showSetupWizard = [](QWidget *context, AppController *app, bool force, std::function<void()> closed) {
        ::showSetupWizard(context, app, force, std::move(closed));
    };
    shell.resetTours = [](PreferencesStore &prefs) { ::resetTours(prefs); };
    ShellServices::provide(std::move(shell));

    CentreActions::Implementations centre;
    centre.addAgentDialog = [](QWidget *context, AppController *app, const QString &sid) {
        ::addAgentDialog(context, app, sid);
    };
    centre.sendBackDialog = [](QWidget *context, AppController *app, const QString &sid,
                               std::optional<qint64> slotId) { ::sendBackDialog(context, app, sid, slotId); };
    centre.roleDialog = [](QWidget *context, AppController *app, const QString &sid, const Slot &slot) {
        ::roleDialog(context, app, sid, slot);
    };
    centre.settingsDialog = [](QWidget *context, AppController *app, const QString &sid, const Slot &slot) {
        ::settingsDialog(context, app, sid, slot);
    };
    centre.gateRelease = [](QWidget *context, AppController *app, const QString &sid, bool approvedOnly,
                            CentreActions::ReleaseProgress progress) {
        ::gateRelease(context, app, sid, approvedOnly, std::move(progress));
    };
    CentreActions::provide(std::move(centre));

    WorkServices::Implementations work;
    work.agentAction = [](QWidget *context, AppController *app, const QString &key, const Slot &slot,
                          std::function<void()> finished) {
        ::agentAction(context, app, key, slot, std::move(finished));
    };
    work.agentTypeLabel = [](const AppController *app, const Slot &slot) { return ::agentTypeLabel(app, slot); };
    work.diffPane = [](AppController *app, const QJsonObject &file, std::function<void()> onClose,
                       QWidget *parent) -> QWidget * {
        return new DiffPane(app, ChangedFile(file), std::move(onClose), parent);
    };
    WorkServices::provide(std::move(work));
}

} // namespace

// When the application object is made: the program's start and every test pass through it, so
// a screen built without the whole shell still finds what it asks the room for.
Q_COREAPP_STARTUP_FUNCTION(provideScreenServices)

// Nothing calls into this file; ui/CMakeLists.txt has every program that links the screens keep
// it by this name.
extern "C" void velquora_screen_services() {}
