#pragma once

// The settings of one running agent: model, reasoning effort, token limit and approval mode.
// How it was started (CLI, model source, provider) shows but cannot change here. Posts
// `agents/settings` for the session and agent it was opened for.

#include "core/model/records_team.h"

#include <QWidget>

#include <functional>
#include <optional>

class AppController;
class ApprovalModeChooser;
class FormDialog;
class FormReply;
class ModelFields;
class QLineEdit;

void settingsDialog(QWidget *context, AppController *app, const QString &sessionId, const Slot &slot,
                    std::function<void(FormDialog *)> opened = {});

class SettingsForm : public QWidget {
  Q_OBJECT
public:
  SettingsForm(AppController *app, const QString &sessionId, const Slot &slot, std::optional<double> sessionDefault,
               FormDialog *dialog);
  void submit(FormReply reply);

  ModelFields *modelFields() const { return m_fields; }
  QLineEdit *tokenLimitEdit() const { return m_limit; }
  ApprovalModeChooser *chooser() const { return m_chooser; }
  QString effort() const { return m_effort; }
  QString approvalMode() const { return m_mode; }
  QString type() const { return m_type; }

private:
  void sync();
  AppController *m_app;
  QString m_sid;
  Slot m_slot;
  QString m_type;
  QString m_effort;
  QString m_mode;
  ModelFields *m_fields;
  QLineEdit *m_limit;
  ApprovalModeChooser *m_chooser;
};

// The token-limit field's hint: "no limit" without a session default (English source text).
QString tokenLimitHint(std::optional<double> sessionDefault);
