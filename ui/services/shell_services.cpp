/*
 * Passes requests for windows and dialogs to functions that provide has stored, except for two
 * that call the kit directly and the save chooser, which has a default of its own. The table and
 * the chooser are process-wide and can be replaced at runtime. Where a caller hands in a closed
 * callback, it runs even when no implementation exists, so the caller's follow-up work is not
 * lost.
 */
#include "ui/services/shell_services.h"

#include "core/app_controller.h"
#include "ui/kit/backend_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

namespace ShellServices {

namespace {
// Empty until setSaveChooser is called; empty means that the file dialog below is used. Setting an
// empty chooser brings that default back.
SaveChooser &saveChooser()
{
    static SaveChooser chooser;
    return chooser;
}

Implementations &provided()
{
    static Implementations implementations;
    return implementations;
}

void missing(const char *call)
{
    qWarning("ShellServices::%s has no implementation", call);
}
} // namespace

void provide(Implementations implementations)
{
    provided() = std::move(implementations);
}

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
    // The dialog belongs to the top-level window around the context; a null context gives a dialog
    // without a parent.
    QWidget *parent = context ? context->window() : nullptr;
    // A plain name such as "log.txt" is proposed inside the home folder.
    auto *dialog = new QFileDialog(parent, title, QDir::home().filePath(suggestedName));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Both handlers share this flag. Accepting emits finished as well as fileSelected, and the
    // flag keeps finished from reporting a cancellation after the path was delivered.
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
    // Returns at once, so done runs later from the signals; the dialog deletes itself on closing.
    dialog->open();
}

void settingsWindow(QWidget *context, AppController *app)
{
    // A null controller is ignored silently, before the check that would log a missing
    // implementation.
    if (!app)
        return;
    if (!provided().settingsWindow)
        return missing("settingsWindow");
    provided().settingsWindow(context, app);
}

void newTeamDialog(QWidget *context, AppController *app)
{
    if (!app)
        return;
    if (!provided().newTeamDialog)
        return missing("newTeamDialog");
    provided().newTeamDialog(context, app);
}

void newSessionDialog(QWidget *context, AppController *app)
{
    if (!app)
        return;
    if (!provided().newSessionDialog)
        return missing("newSessionDialog");
    provided().newSessionDialog(context, app);
}

void providersDialog(QWidget *context, AppController *app, std::function<void()> closed)
{
    // Closed has to run on this path too, since callers rebuild their choices from it; it may be
    // empty.
    if (!provided().providersDialog) {
        missing("providersDialog");
        if (closed)
            closed();
        return;
    }
    provided().providersDialog(context, app, std::move(closed));
}

void clisDialog(QWidget *context, AppController *app, std::function<void()> closed)
{
    if (!provided().clisDialog) {
        missing("clisDialog");
        if (closed)
            closed();
        return;
    }
    provided().clisDialog(context, app, std::move(closed));
}

void checkReferencesDialog(QWidget *context, AppController *app)
{
    if (!app)
        return;
    if (!provided().checkReferencesDialog)
        return missing("checkReferencesDialog");
    provided().checkReferencesDialog(context, app);
}

void backendLogDialog(QWidget *context, AppController *app)
{
    // The leading :: selects the kit's function; the bare name would also find this one.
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
    if (!provided().showSetupWizard) {
        missing("showSetupWizard");
        if (closed)
            closed();
        return;
    }
    provided().showSetupWizard(context, app, force, std::move(closed));
}

void resetTours(PreferencesStore &prefs)
{
    if (!provided().resetTours)
        return missing("resetTours");
    provided().resetTours(prefs);
}

} // namespace ShellServices
