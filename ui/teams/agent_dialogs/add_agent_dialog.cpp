/*
 * Collects the choices for a new agent and posts them, after loading what the form needs to offer.
 * m_values holds the choices: the pickers' callbacks write to it, and sync() pushes it back to the
 * type pick, the model fields and the approval chooser. Typed text flows only the other way,
 * gathered by readTexts() when the role changes and again on submit. addAgentDialog() runs the
 * loads in turn and then opens the form in a dialog whose submit calls submit().
 */
#include "ui/teams/agent_dialogs/add_agent_dialog.h"

#include "core/app_controller.h"
#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/fields.h"
#include "ui/kit/widgets.h"
#include "ui/services/shell_services.h"
#include "ui/teams/agent_dialogs/form_fit.h"
#include "ui/teams/agent_dialogs/form_keys.h"
#include "ui/teams/agent_dialogs/form_post.h"
#include "ui/teams/fields/agent_tables.h"
#include "ui/teams/fields/approval_mode_chooser.h"
#include "ui/teams/fields/field_note.h"
#include "ui/teams/fields/growing_text.h"
#include "ui/teams/fields/indicator_tone.h"
#include "ui/teams/fields/model_fields.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// The empty result is what registriesChanged() later looks for to fill in a provider.
QString firstProviderId(const AppController *app) {
  return app->providers().isEmpty() ? QString() : app->providers().first().id();
}

bool hasCli(const AppController *app, const QString &id) {
  for (const CliProfile &c : app->clis())
    if (c.value(QLatin1String("id")).toString() == id)
      return true;
  return false;
}
} // namespace

AddAgentForm::AddAgentForm(AppController *app, const QString &sessionId, const QMap<QString, bool> &availability,
                           FormDialog *dialog)
    : QWidget(dialog), m_app(app), m_sid(sessionId), m_availability(availability), m_dialog(dialog) {
  m_values.type = firstAvailableType(m_availability);
  m_values.approvalMode = defaultApprovalMode();
  // The constructor reads the registries as they stand, which is why addAgentDialog() loads them
  // first.
  m_values.apiProviderId = firstProviderId(app);
  m_values.cliId = app->defaultCli();

  auto *v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  m_type = new Pick(m_values.type, typeItems(m_availability), [this](const QVariant &t) { chooseType(t.toString()); });
  v->addWidget(new FieldRow(QStringLiteral("Agent type"), boxed(m_type), {}, this));

  m_name = dec(new QLineEdit(this), QStringLiteral("e.g. Codex Reviewer"));
  v->addWidget(new FieldRow(QStringLiteral("Name"), m_name, {}, this));

  // A role change reads all the text fields, not just the role.
  m_role = new RoleField({}, [this](const QString &) { readTexts(); }, this);
  v->addWidget(new FieldRow(QStringLiteral("Role"), m_role, {}, this));

  m_description = new GrowingText(2, 4, QStringLiteral("Expertise, platform, constraints (optional)"), this);
  v->addWidget(new FieldRow(QStringLiteral("Role description"), m_description, {}, this));

  m_task = new GrowingText(4, 10, QStringLiteral("What should this agent do first?"), this);
  v->addWidget(new FieldRow(QStringLiteral("Task / instruction"), m_task, {}, this));

  m_ownership = dec(new QLineEdit(this), QStringLiteral("optional: src/api/**, tests/**"));
  v->addWidget(new FieldRow(QStringLiteral("File ownership"), m_ownership, {}, this));

  {
    auto *box = new QWidget(this);
    auto *bl = new QVBoxLayout(box);
    bl->setContentsMargins(0, 0, 0, 10);
    bl->setSpacing(2);
    m_workspace = new QCheckBox(::tr(QStringLiteral("Own workspace (git worktree)")), box);
    toneIndicator(m_workspace);
    bl->addWidget(m_workspace);
    auto *line = new FieldNote(::tr(QStringLiteral("Works in its own copy on its own branch, so parallel agents never "
                                                   "overwrite each other; you merge its work. Needs a git repository "
                                                   "with a commit.")),
                               12, box);
    line->setContentsMargins(24, 0, 0, 0);
    bl->addWidget(line);
    v->addWidget(box);
    connect(m_workspace, &QCheckBox::toggled, this, [this](bool on) { m_values.isolated = on; });
  }

  v->addWidget(sectionLabel(QStringLiteral("Model & approvals"), {}, this));
  v->addSpacing(6);

  ModelFieldsCallbacks cb;
  cb.onEffort = [this](const QString &e) {
    m_values.effort = e;
    sync();
  };
  // One control serves two fields: for the type "claude" the id goes to claudeProviderId, for
  // other types to apiProviderId. Switching type back and forth therefore keeps both choices.
  cb.onProvider = [this](const QString &id) {
    (m_values.type == QLatin1String("claude") ? m_values.claudeProviderId : m_values.apiProviderId) = id;
    sync();
  };
  cb.onCli = [this](const QString &id) {
    m_values.cliId = id;
    sync();
  };
  // The registries' own dialogs open over this form and return at once; their saves reach this
  // form through the controller's registry change (see registriesChanged), never a nested loop.
  QPointer<FormDialog> d(dialog);
  // The dialog is held weakly, so a call after it has gone does nothing.
  cb.onManageProviders = [this, d] {
    if (d)
      ShellServices::providersDialog(d, m_app);
  };
  cb.onManageClis = [this, d] {
    if (d)
      ShellServices::clisDialog(d, m_app);
  };
  m_fields = new ModelFields(app, cb, false, this);
  v->addWidget(m_fields);

  m_chooser = new ApprovalModeChooser(m_values.type, m_values.approvalMode, [this](const QString &mode) {
    m_values.approvalMode = mode;
    sync();
  }, this);
  v->addWidget(m_chooser);
  v->addSpacing(10);
  v->addWidget(new FieldNote(
      ::tr(QStringLiteral("The agent runs under this dashboard (keep it open). Launching takes 15–60s before it connects.")),
      12, this));

  // `what` is a set of flags, so the registries may have changed along with other things. With the
  // form as context, the connection ends when the form is destroyed.
  connect(m_app, &AppController::changed, this, [this](Changes what) {
    if (what & Change::Registries)
      registriesChanged();
  });

  // The model fields were built without values and get their first ones here.
  sync();
}

void AddAgentForm::chooseType(const QString &type) {
  // Ends a repeated choice of the same type before it can clear the effort the user picked.
  if (type == m_values.type)
    return;
  m_values.type = type;
  // An effort picked for one type is not carried over to the next. For an unattended type the
  // approval mode is also forced to "bypass", and both are set before sync() so that the controls
  // show them together.
  m_values.effort.clear();
  if (unattendedType(type))
    m_values.approvalMode = QStringLiteral("bypass");
  sync();
}

void AddAgentForm::registriesChanged() {
  // A provider added while none was chosen becomes the API agent's provider; a CLI profile
  // that went away gives way to the default one.
  if (m_values.apiProviderId.isEmpty())
    m_values.apiProviderId = firstProviderId(m_app);
  // A profile that is still listed is kept, so an edit elsewhere in the registries does not change
  // the user's choice.
  if (!hasCli(m_app, m_values.cliId))
    m_values.cliId = m_app->defaultCli();
  sync();
}

// Leaves the name, role, description, task and ownership fields alone, so a registry change while
// the user is typing does not overwrite them.
void AddAgentForm::sync() {
  m_type->setValue(m_values.type);
  m_fields->setValues({m_values.type, m_values.effort, providerFor(m_values), m_values.cliId});
  m_chooser->setValues(m_values.type, m_values.approvalMode);
}

void AddAgentForm::readTexts() {
  m_values.name = m_name->text();
  m_values.role = m_role->text();
  m_values.roleDescription = m_description->text();
  m_values.task = m_task->text();
  m_values.fileOwnership = m_ownership->text();
  // No callback reports the model, so its text is fetched from the model fields here.
  m_values.model = m_fields->modelEdit()->text();
  m_values.isolated = m_workspace->isChecked();
}

void AddAgentForm::submit(FormReply reply) {
  // Must come first: text typed since the last role change is not yet in m_values.
  readTexts();
  // The values are checked against the availability copied when the form opened, but against the
  // CLI profiles the controller has now.
  const FormBody b = addAgentBody(m_sid, m_values, m_availability, m_app->clis());
  if (!b.ok()) {
    // The error goes back through the reply and nothing is posted, so the user can correct the
    // form and submit again.
    reply.reject(b.error);
    return;
  }
  postFromForm(m_app, QStringLiteral("agents/add"), b.body, QStringLiteral("Agent launched"), reply);
}

void addAgentDialog(QWidget *context, AppController *app, const QString &sessionId,
                    std::function<void(FormDialog *)> opened) {
  // The loads finish after this function has returned, so the callbacks hold weak pointers and
  // test them before use.
  QPointer<QWidget> ctx(context);
  QPointer<AppController> a(app);
  // One load after the other, as the form needs all three; the view may go meanwhile.
  app->availability([=](const QMap<QString, bool> &availability) {
    if (!a)
      return;
    a->loadProviders([=](const QList<ApiProvider> &) {
      if (!a)
        return;
      a->loadClis([=](const QList<CliProfile> &) {
        // A view that is merely hidden counts as gone, so the form does not pop up over something
        // the user has left. The pointer is tested before isVisible() is called on it.
        if (!a || !ctx || !ctx->isVisible()) {
          if (opened)
            opened(nullptr);
          return;
        }
        FormOptions opts;
        opts.sub = sessionId;
        // The builder below sets this through its capture by reference. That works only because
        // the builder runs before formDialog() returns, and the lines after the call use the form
        // straight away.
        AddAgentForm *form = nullptr;
        FormDialog *d = formDialog(
            ctx,
            [&](FormDialog *dialog) {
              form = new AddAgentForm(a, sessionId, availability, dialog);
              return form;
            },
            {}, QStringLiteral("Launch Agent"), QStringLiteral("Add agent"), opts);
        QPointer<AddAgentForm> f(form);
        // The handler belongs to the dialog and may outlast the form, hence the weak pointer.
        d->onSubmit = [f](FormReply reply) {
          if (f)
            f->submit(reply);
        };
        submitOnEnter(d, form);
        fitToContent(d);
        form->nameEdit()->setFocus(Qt::OtherFocusReason);
        // Called last, so the receiver gets a dialog that already has its submit handler, its size
        // and the focus in the name field.
        if (opened)
          opened(d);
      });
    });
  });
}
