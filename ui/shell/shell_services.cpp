/*
 * Gives callers one place to open dialogs and to ask for a save path. The dialog openers pass
 * straight on to global functions of the same name, and those that take no closed callback do
 * nothing when app is null. chooseSaveLocation hands over to a replaceable chooser if one is set,
 * or builds a file dialog that answers later through done.
 */
#include "ui/shell/shell_services.h"

#include "ui/project/files/refs_check.h"
#include "ui/teams/registries/clis_dialog.h"
#include "ui/teams/registries/providers_dialog.h"
#include "ui/teams/new_team/new_session_dialog.h"
#include "ui/teams/new_team/new_team_dialog.h"
#include "ui/setup/settings/settings_window.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/setup/wizard/setup_wizard.h"
#include "ui/shell/backend_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

namespace ShellServices {

namespace {
SaveChooser &saveChooser()
{
    static SaveChooser chooser;
    return chooser;
}
} // namespace

void setSaveChooser(SaveChooser chooser)
{
    // An empty function brings the built-in file dialog back, since chooseSaveLocation tests the
    // stored chooser before using it.
    saveChooser() = std::move(chooser);
}

void chooseSaveLocation(QWidget *context, const QString &title, const QString &suggestedName,
                        std::function<void(const std::optional<QString> &)> done)
{
    if (saveChooser()) {
        saveChooser()(context, title, suggestedName, std::move(done));
        return;
    }
    QWidget *parent = context ? context->window() : nullptr;
    auto *dialog = new QFileDialog(parent, title, QDir::home().filePath(suggestedName));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Shared by both handlers, which outlive this call. Accepting a file also finishes the dialog,
    // so without the flag done would run a second time with no path.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString &path) {
        *answered = true;
        done(path);
    });
    QObject::connect(dialog, &QDialog::finished, dialog, [done, answered](int) {
        if (!*answered) {
            *answered = true;
            done(std::nullopt);
        }
    });
    dialog->open();
}

QString notBuiltText(const QString &feature)
{
    return ::tr(QStringLiteral("{feature} is not built yet"), {{QStringLiteral("feature"), ::tr(feature)}});
}

void settingsWindow(QWidget *context, AppController *app)
{
    // The leading :: picks the global function; without it the call would find this one again and
    // recurse without end.
    if (app)
        ::settingsWindow(context, app);
}

void newTeamDialog(QWidget *context, AppController *app)
{
    if (app)
        ::newTeamDialog(context, app);
}

void newSessionDialog(QWidget *context, AppController *app)
{
    if (app)
        ::newSessionDialog(context, app);
}

// app goes on unchecked, null or not, so closed is handed over in either case.
void providersDialog(QWidget *context, AppController *app, std::function<void()> closed)
{
    ::providersDialog(context, app, std::move(closed));
}

void clisDialog(QWidget *context, AppController *app, std::function<void()> closed)
{
    ::clisDialog(context, app, std::move(closed));
}

void checkReferencesDialog(QWidget *context, AppController *app)
{
    if (app)
        ::checkReferencesDialog(context, app);
}

void backendLogDialog(QWidget *context, AppController *app)
{
    if (app)
        ::backendLogDialog(context, app);
}

void brokerDialog(QWidget *context, AppController *app)
{
    if (app)
        ::brokerDialog(context, app);
}

void showSetupWizard(QWidget *context, AppController *app, bool force, std::function<void()> closed)
{
    ::showSetupWizard(context, app, force, std::move(closed));
}

} // namespace ShellServices
