/*
 * Shows a two-field form and posts its trimmed values to session/create. The builder fills a
 * shared Fields record that the submit handler reads later, and the reply object carries the
 * outcome back to the dialog: a refusal with the error text, or acceptance after a toast.
 */
#include "ui/teams/new_team/new_session_dialog.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/fields.h"
#include "ui/kit/style.h"
#include "ui/teams/new_team/form_pieces.h"
#include "ui/teams/new_team/team_launch.h"

#include <QJsonObject>
#include <QPointer>
#include <QVBoxLayout>

FormDialog *newSessionDialog(QWidget *context, AppController *app, std::function<void()> closed)
{
    struct Fields {
        QPointer<QLineEdit> name;
        QPointer<QLineEdit> dir;
    };
    // Shared by the builder and the submit handler, which both outlive this scope's locals. The
    // pointers inside turn null when the widgets are deleted, so submit checks them before
    // reading.
    auto fields = std::make_shared<Fields>();
    QPointer<AppController> guard(app);
    const bool local = app && app->mode() == ConnMode::Local;

    const FormBuilder build = [fields, local](FormDialog *dialog) {
        auto *form = new QWidget(dialog);
        auto *v = new QVBoxLayout(form);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        fields->name = dec(new QLineEdit(form));
        v->addWidget(new FieldRow(QStringLiteral("Session name"), fields->name, {}, form));
        auto *dir = new DirField(local, {}, {}, form);
        fields->dir = dir->lineEdit();
        v->addWidget(new FieldRow(QStringLiteral("Project directory"), dir, {}, form));
        v->addSpacing(6);
        // The translated text carries markup, which is taken out before it reaches the label.
        const QString note = withoutTags(::tr(QStringLiteral(
            "Like <span class=\"mono\">zantrel session create</span>: writes .zantrel/session.json into the directory. "
            "Add agents afterwards, or use <b>New Team</b> to launch a whole team.")));
        v->addWidget(new ToneLabel(note, [] { return theme().hint; }, 12, 400, form));
        fields->name->setFocus();
        return form;
    };

    const auto submit = [guard, fields](FormReply reply) {
        // The controller can be gone by the time the person submits.
        if (!guard) {
            reply.reject(QStringLiteral("Dashboard server unreachable"));
            return;
        }
        const QJsonObject body{{QStringLiteral("name"), fields->name ? fields->name->text().trimmed() : QString()},
                               {QStringLiteral("project_dir"), fields->dir ? fields->dir->text().trimmed() : QString()}};
        guard->post(QStringLiteral("session/create"), body, [guard, reply](const ActionResult &r) {
            if (!r.ok) {
                reply.reject(r.error);
                return;
            }
            const QJsonValue id = r.value.toObject().value(QLatin1String("id"));
            // The id may come as a string or a number: "a1" shows as a1 and 12 as 12. Any other
            // kind shows as empty, and the session still counts as created.
            const QString shown = id.isString() ? id.toString() : id.isDouble() ? QString::number(id.toInteger()) : QString();
            if (guard)
                guard->toast(::tr(QStringLiteral("Session \"{id}\" created"), {{QStringLiteral("id"), shown}}), ToastKind::Ok);
            reply.accept();
        });
    };

    // The result flag is ignored, so the closed callback runs the same way after creating and
    // after cancelling.
    FormDialog *dialog = formDialog(context, build, submit, QStringLiteral("Create session"),
                                    QStringLiteral("New empty session"), {}, [closed](bool) {
                                        if (closed)
                                            closed();
                                    });
    // The name field takes the focus once the dialog is up.
    if (fields->name) {
        dialog->activateWindow();
        fields->name->setFocus();
    }
    return dialog;
}
