/*
 * Opens the settings dialog for one agent and posts what was entered. settingsDialog() first loads
 * the lists that the rows read, then builds a SettingsForm on its own copy of the slot. Effort and
 * approval mode live in the form: a widget reports a change, the form stores it, and sync() writes
 * it back to the widgets. The model and the token limit live only in their line edits until
 * submit() reads them.
 */
#include "ui/teams/agent_dialogs/settings_dialog.h"

#include "core/app_controller.h"
#include "core/model/dashboard_state.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/fields.h"
#include "ui/kit/plain_text.h"
#include "ui/teams/agent_dialogs/agent_dialog_rules.h"
#include "ui/teams/agent_dialogs/form_fit.h"
#include "ui/teams/agent_dialogs/form_keys.h"
#include "ui/teams/agent_dialogs/form_post.h"
#include "ui/teams/fields/approval_mode_chooser.h"
#include "ui/teams/fields/model_fields.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace {
// A type that is missing, not a string or empty counts as "claude", so the comparisons below never
// meet an empty type.
QString typeOf(const Slot &slot) {
  const QJsonValue t = slot.value(QLatin1String("agent_type"));
  return t.isString() && !t.toString().isEmpty() ? t.toString() : QStringLiteral("claude");
}

// Whole numbers lose their decimals and others keep two: 200000 gives "200000", 1.5 gives "1.50".
QString numberText(double v) { return QString::number(v, 'f', v == std::floor(v) ? 0 : 2); }
} // namespace

QString tokenLimitHint(std::optional<double> sessionDefault) {
  // This branch returns untranslated source text; the other has already gone through ::tr.
  if (!sessionDefault)
    return QStringLiteral("no limit");
  return ::tr(QStringLiteral("session default {value}"), {{QStringLiteral("value"), numberText(*sessionDefault)}});
}

SettingsForm::SettingsForm(AppController *app, const QString &sessionId, const Slot &slot,
                           std::optional<double> sessionDefault, FormDialog *dialog)
    : QWidget(dialog), m_app(app), m_sid(sessionId), m_slot(slot), m_type(typeOf(slot)),
      m_effort(slot.settings().effort), m_mode(slot.settings().approvalMode) {
  auto *v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  ModelFieldsCallbacks cb;
  cb.onEffort = [this](const QString &e) {
    m_effort = e;
    sync();
  };
  // For Claude the Model source row shows which source the agent runs on; it cannot change.
  if (m_type == QLatin1String("claude"))
    cb.onProvider = [](const QString &) {};
  // Being locked, ModelFields connects no CLI or provider pick. The empty onProvider above is
  // never run by a pick; its presence alone is reported to the row plan.
  m_fields = new ModelFields(app, cb, /*locked*/ true, this);
  // Set once and left out of sync(), so a typed model name survives changes of effort or mode.
  m_fields->modelEdit()->setText(slot.settings().model);
  v->addWidget(m_fields);

  m_limit = dec(new QLineEdit(tokenLimitText(slot.settings().tokenLimit), this), tokenLimitHint(sessionDefault));
  m_limit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  v->addWidget(new FieldRow(
      QStringLiteral("Token limit"), m_limit,
      ::tr(QStringLiteral("Input + output tokens. When reached the agent is paused and its turn stops. Used so far: "
                          "{used}."),
           {{QStringLiteral("used"), fmtTokens(slot.usedTokens())}}),
      this));

  v->addWidget(sectionLabel(QStringLiteral("Approvals"), {}, this));
  v->addSpacing(6);
  m_chooser = new ApprovalModeChooser(m_type, m_mode, [this](const QString &mode) {
    m_mode = mode;
    sync();
  }, this);
  v->addWidget(m_chooser);

  // sync() dereferences both m_fields and m_chooser, so it can run only once both are made. Until
  // here ModelFields shows its default values.
  sync();
}

// Provider and CLI come from the stored slot, so they stay as they were when the form was built.
void SettingsForm::sync() {
  m_fields->setValues({m_type, m_effort, m_slot.settings().providerId, m_slot.settings().cliId});
  m_chooser->setValues(m_type, m_mode);
}

void SettingsForm::submit(FormReply reply) {
  SettingsValues values{m_fields->modelEdit()->text(), m_limit->text(), m_effort, m_mode};
  const FormBody b = settingsBody(m_sid, m_slot, values);
  // A rejected form posts nothing. The limit gets the focus with its text selected, so that typing
  // replaces it.
  if (!b.ok()) {
    reply.reject(b.error);
    m_limit->setFocus(Qt::OtherFocusReason);
    m_limit->selectAll();
    return;
  }
  postFromForm(m_app, QStringLiteral("agents/settings"), b.body, QStringLiteral("Saved"), reply);
}

void settingsDialog(QWidget *context, AppController *app, const QString &sessionId, const Slot &slot,
                    std::function<void(FormDialog *)> opened) {
  // Loading may finish after the window or the controller is gone, hence the guarded pointers.
  QPointer<QWidget> ctx(context);
  QPointer<AppController> a(app);
  // Capturing by value copies the session id, the slot and the callback, so the caller's
  // references need not outlive this call.
  auto open = [=] {
    if (!a || !ctx || !ctx->isVisible()) {
      if (opened)
        opened(nullptr);
      return;
    }
    // Stays empty when another session is shown or it has no "agent_tokens" limit; the hint then
    // reads "no limit".
    std::optional<double> sessionDefault;
    // The session default belongs to the session the dialog acts on, not to another one shown since.
    if (const auto state = a->state(); state && state->sessionId() == sessionId) {
      const auto it = state->limits().constFind(QStringLiteral("agent_tokens"));
      if (it != state->limits().constEnd())
        sessionDefault = *it;
    }
    FormOptions opts;
    opts.sub = sessionId + QStringLiteral(" · ") + typeOf(slot);
    // Filled in by the builder below through its reference capture, so the builder has to run
    // before formDialog() returns.
    SettingsForm *form = nullptr;
    FormDialog *d = formDialog(
        ctx,
        [&](FormDialog *dialog) {
          form = new SettingsForm(a, sessionId, slot, sessionDefault, dialog);
          return form;
        },
        {}, QStringLiteral("Save"), ::tr(QStringLiteral("Settings · {name}"), {{QStringLiteral("name"), inlineName(slot.name())}}),
        opts);
    QPointer<SettingsForm> f(form);
    d->onSubmit = [f](FormReply reply) {
      if (f)
        f->submit(reply);
    };
    submitOnEnter(d, form);
    fitToContent(d);
    form->modelFields()->modelEdit()->setFocus(Qt::OtherFocusReason);
    if (opened)
      opened(d);
  };
  app->loadProviders([=](const QList<ApiProvider> &) {
    if (!a)
      return;
    // Only a "custom" agent waits for the CLI profiles as well.
    if (typeOf(slot) == QLatin1String("custom"))
      a->loadClis([=](const QList<CliProfile> &) { open(); });
    else
      open();
  });
}
