/*
 * Opens the role dialog and defines the form inside it, which remembers its session and slot id
 * and sends both fields on submit.
 */
#pragma once

// Changes one agent's role and role description (`agents/role`) in the session it was opened for.

#include "core/model/records_team.h"

#include <QWidget>

#include <functional>

class AppController;
class FormDialog;
class FormReply;
class GrowingText;
class RoleField;

void roleDialog(QWidget *context, AppController *app, const QString &sessionId, const Slot &slot,
                std::function<void(FormDialog *)> opened = {});

class RoleForm : public QWidget {
  Q_OBJECT
public:
  RoleForm(AppController *app, const QString &sessionId, const Slot &slot, FormDialog *dialog);
  void submit(FormReply reply);
  RoleField *roleField() const { return m_role; }
  GrowingText *descriptionEdit() const { return m_description; }

private:
  // Not owned; passed on to postFromForm at submit.
  AppController *m_app;
  QString m_sid;
  qint64 m_slotId;
  // Both fields are created in the constructor under this form, and Qt's parent ownership deletes
  // them with it.
  RoleField *m_role;
  GrowingText *m_description;
};
