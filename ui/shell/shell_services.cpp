#include "ui/shell/shell_services.h"

#include "ui/project/files/refs_check.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/setup/wizard/setup_wizard.h"
#include "ui/shell/backend_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

namespace {
void notBuilt(AppController *app, const QString &feature)
{
    if (app)
        app->toast(ShellServices::notBuiltText(feature), ToastKind::Info);
}
} // namespace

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

void settingsWindow(QWidget *, AppController *app)
{
    notBuilt(app, QStringLiteral("Settings"));
}

void newTeamDialog(QWidget *, AppController *app)
{
    notBuilt(app, QStringLiteral("New team"));
}

void newSessionDialog(QWidget *, AppController *app)
{
    notBuilt(app, QStringLiteral("New empty session"));
}

void providersDialog(QWidget *, AppController *app)
{
    notBuilt(app, QStringLiteral("Model providers"));
}

void clisDialog(QWidget *, AppController *app)
{
    notBuilt(app, QStringLiteral("Agent CLIs"));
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
