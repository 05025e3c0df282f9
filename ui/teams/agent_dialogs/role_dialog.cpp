/*
 * Builds the dialog that edits one agent's role and description, and posts the result. roleDialog
 * lets formDialog create the RoleForm through a callback, then connects submission and keys, asks
 * for a resize and sets the first focus. On submit the form reads its two fields, roleBody builds
 * the body, and postFromForm sends it and answers the reply. Session and slot id are copied at
 * construction, so the request keeps its target whatever is shown later.
 */
#include "ui/teams/agent_dialogs/role_dialog.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/fields.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/widgets.h"
#include "ui/teams/agent_dialogs/agent_dialog_rules.h"
#include "ui/teams/agent_dialogs/form_fit.h"
#include "ui/teams/agent_dialogs/form_keys.h"
#include "ui/teams/agent_dialogs/form_post.h"
#include "ui/teams/fields/field_note.h"
#include "ui/teams/fields/growing_text.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QString textOf(const Slot &slot, const char *key) {
  const QJsonValue v = slot.value(QLatin1String(key));
  return v.isString() ? v.toString() : QString();
}
} // namespace

// The fields are filled once from the slot as passed in; later changes to the agent do not reach
// an open form.
RoleForm::RoleForm(AppController *app, const QString &sessionId, const Slot &slot, FormDialog *dialog)
    : QWidget(dialog), m_app(app), m_sid(sessionId), m_slotId(slot.id()) {
  auto *v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  m_role = new RoleField(textOf(slot, "role"), {}, this);
  v->addWidget(new FieldRow(QStringLiteral("Role"), m_role, {}, this));
  m_description = new GrowingText(3, 6, {}, this);
  m_description->setPlainText(textOf(slot, "role_description"));
  v->addWidget(new FieldRow(QStringLiteral("Description"), m_description, {}, this));
  v->addWidget(new FieldNote(::tr(QStringLiteral("The agent receives a role_assignment message. Roles containing "
                                                 "review, QA, test or lead count as reviewers in the approval flow.")),
                             12, this));
}

void RoleForm::submit(FormReply reply) {
  // roleBody sets no error, so the body is posted without asking ok().
  const FormBody b = roleBody(m_sid, m_slotId, m_role->text(), m_description->text());
  postFromForm(m_app, QStringLiteral("agents/role"), b.body, QStringLiteral("Role assigned"), reply);
}

void roleDialog(QWidget *context, AppController *app, const QString &sessionId, const Slot &slot,
                std::function<void(FormDialog *)> opened) {
  FormOptions opts;
  opts.sub = sessionId;
  RoleForm *form = nullptr;
  // The callback captures locals by reference and has to run before formDialog returns, because
  // `form` is used right below.
  FormDialog *d = formDialog(
      context,
      [&](FormDialog *dialog) {
        form = new RoleForm(app, sessionId, slot, dialog);
        return form;
      },
      {}, QStringLiteral("Assign role"), ::tr(QStringLiteral("Change role of {name}"), {{QStringLiteral("name"), inlineName(slot.name())}}),
      opts);
  // The submit handler holds the form weakly and does nothing once the form is gone.
  QPointer<RoleForm> f(form);
  d->onSubmit = [f](FormReply reply) {
    if (f)
      f->submit(reply);
  };
  submitOnEnter(d, form);
  fitToContent(d);
  // The role field's pick gets the focus when there is one, else its line edit; with neither, the
  // focus is left alone.
  if (form->roleField()->pick())
    form->roleField()->pick()->button()->setFocus(Qt::OtherFocusReason);
  else if (form->roleField()->lineEdit())
    form->roleField()->lineEdit()->setFocus(Qt::OtherFocusReason);
  // Runs last, with the submit handler, keys and focus in place; the resize from fitToContent is
  // still pending.
  if (opened)
    opened(d);
}
