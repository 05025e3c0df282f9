#pragma once

// The form that adds one agent to a session: type, name, role, first task, file ownership, its
// own workspace, and how it runs (CLI or model source, model, effort, approval mode). It posts
// `agents/add` for the session it was opened for; the agent arrives with a later push.

#include "ui/teams/agent_dialogs/agent_dialog_rules.h"

#include <QMap>
#include <QWidget>

class AppController;
class ApprovalModeChooser;
class FormDialog;
class FormReply;
class GrowingText;
class ModelFields;
class Pick;
class QCheckBox;
class QLineEdit;
class RoleField;

// Loads availability, providers and CLI profiles, then opens the form over `context` (unless
// that view has gone meanwhile). Returns at once; `opened` gets the dialog, or null.
void addAgentDialog(QWidget *context, AppController *app, const QString &sessionId,
                    std::function<void(FormDialog *)> opened = {});

class AddAgentForm : public QWidget {
  Q_OBJECT
public:
  AddAgentForm(AppController *app, const QString &sessionId, const QMap<QString, bool> &availability,
               FormDialog *dialog);

  const AddAgentValues &values() const { return m_values; }
  QString sessionId() const { return m_sid; }
  void chooseType(const QString &type);
  void submit(FormReply reply);

  Pick *typePick() const { return m_type; }
  QLineEdit *nameEdit() const { return m_name; }
  RoleField *roleField() const { return m_role; }
  GrowingText *descriptionEdit() const { return m_description; }
  GrowingText *taskEdit() const { return m_task; }
  QLineEdit *ownershipEdit() const { return m_ownership; }
  QCheckBox *workspaceBox() const { return m_workspace; }
  ModelFields *modelFields() const { return m_fields; }
  ApprovalModeChooser *chooser() const { return m_chooser; }

private:
  void readTexts();
  void sync();
  void registriesChanged();
  AppController *m_app;
  QString m_sid;
  QMap<QString, bool> m_availability;
  AddAgentValues m_values;
  FormDialog *m_dialog;

  Pick *m_type;
  QLineEdit *m_name;
  RoleField *m_role;
  GrowingText *m_description;
  GrowingText *m_task;
  QLineEdit *m_ownership;
  QCheckBox *m_workspace;
  ModelFields *m_fields;
  ApprovalModeChooser *m_chooser;
};
