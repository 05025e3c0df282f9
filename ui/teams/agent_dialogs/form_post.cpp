/*
 * Posts a form's body and answers its reply from the callback: reject with the error on failure,
 * accept on success.
 */
#include "ui/teams/agent_dialogs/form_post.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"

#include <QPointer>

void postFromForm(AppController *app, const QString &path, const QJsonObject &body, const QString &doneText,
                  const FormReply &reply) {
  QPointer<AppController> guard(app);
  app->post(path, body, [reply, guard, doneText](const ActionResult &r) {
    if (!r.ok) {
      reply.reject(r.error);
      return;
    }
    // The controller may be gone when the answer arrives; the toast is then skipped and the form
    // still accepted.
    if (guard) {
      // A missing, empty or non-string message falls back to `doneText`.
      const QJsonValue msg = r.value.toObject().value(QLatin1String("message"));
      guard->toast(msg.isString() && !msg.toString().isEmpty() ? ::tr(msg.toString()) : ::tr(doneText), ToastKind::Ok);
    }
    reply.accept();
  });
}
