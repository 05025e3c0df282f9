#pragma once

// The rows that say how one agent of a type runs: its CLI, its model source or provider, its
// model and its reasoning effort. The dialog that shows them owns every value: it passes them
// in with setValues and is called back on each change. The widgets are made once and updated
// in place, so focus, caret and selection survive every change and every registry reload.

#include "ui/teams/fields/model_fields_plan.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppController;
class AppButton;
class FieldRow;
class FieldNote;
class Pick;
class QLineEdit;
class SuggestField;

struct ModelFieldsCallbacks {
  std::function<void(const QString &)> onEffort;
  // For "claude" the Model source row shows only when this is given.
  std::function<void(const QString &)> onProvider;
  std::function<void(const QString &)> onCli;
  std::function<void()> onManageProviders;
  std::function<void()> onManageClis;
};

struct ModelFieldsValues {
  QString agentType = QStringLiteral("claude");
  QString effort;
  QString providerId;   // for "claude": "" is the Claude login
  QString cliId;
};

class ModelFields : public QWidget {
  Q_OBJECT
public:
  // `locked`: the CLI, model source and provider are shown but cannot change and no Manage
  // buttons appear; the model and the effort stay editable.
  ModelFields(AppController *app, ModelFieldsCallbacks callbacks, bool locked = false, QWidget *parent = nullptr);

  void setValues(const ModelFieldsValues &values);
  const ModelFieldsValues &values() const { return m_values; }
  // Reads the controller's provider and CLI lists again (it also does so on every registry change).
  void refresh();

  // The model text belongs to the dialog; this is its field.
  QLineEdit *modelEdit() const;
  SuggestField *modelField() const { return m_model; }
  const ModelFieldsPlan &plan() const { return m_plan; }

  FieldRow *cliRow() const { return m_cliRow; }
  FieldRow *sourceRow() const { return m_sourceRow; }
  FieldRow *providerRow() const { return m_providerRow; }
  FieldRow *effortRow() const { return m_effortRow; }
  Pick *cliPick() const { return m_cliPick; }
  Pick *sourcePick() const { return m_sourcePick; }
  Pick *providerPick() const { return m_providerPick; }
  Pick *effortPick() const { return m_effortPick; }
  AppButton *manageClisButton() const { return m_manageClis; }
  // The visible one of the two "Manage providers…" buttons, or null.
  AppButton *manageProvidersButton() const;
  FieldNote *cliHelp() const { return m_cliHelp; }
  FieldNote *sourceHelp() const { return m_sourceHelp; }
  FieldNote *modelHelp() const { return m_modelHelp; }
  // The hint-coloured texts that stand in for an empty pick.
  FieldNote *noCliText() const { return m_noCli; }
  FieldNote *noProviderText() const { return m_noProvider; }
  FieldNote *noEffortText() const { return m_noEffort; }

private:
  ModelFieldsInput input() const;
  void apply();
  AppController *m_app;
  ModelFieldsCallbacks m_callbacks;
  bool m_locked;
  ModelFieldsValues m_values;
  ModelFieldsPlan m_plan;

  FieldRow *m_cliRow, *m_sourceRow, *m_providerRow, *m_modelRow, *m_effortRow;
  QWidget *m_cliBox, *m_sourceBox, *m_providerBox, *m_effortBox;
  Pick *m_cliPick, *m_sourcePick, *m_providerPick, *m_effortPick;
  AppButton *m_manageClis = nullptr, *m_manageSource = nullptr, *m_manageProvider = nullptr;
  FieldNote *m_noCli, *m_noProvider, *m_noEffort;
  FieldNote *m_cliHelp, *m_sourceHelp, *m_modelHelp;
  SuggestField *m_model;
};
