#pragma once

// Sends several live agents back to work at once (`agents/batch-sendback`): each ticked agent
// with its own instructions and, when picked, a new role. The agents are those live when the
// dialog opened, in the session it was opened for.

#include "ui/teams/agent_dialogs/agent_dialog_rules.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class AppController;
class FormDialog;
class FormReply;
class GrowingText;
class Pick;
class QCheckBox;
class SendBackCard;

// With `slotId` only that agent is ticked. Without live agents it opens nothing and says so.
void sendBackDialog(QWidget *context, AppController *app, const QString &sessionId,
                    std::optional<qint64> slotId = std::nullopt, std::function<void(FormDialog *)> opened = {});

class SendBackForm : public QWidget {
  Q_OBJECT
public:
  SendBackForm(AppController *app, const QString &sessionId, const QList<Slot> &live, std::optional<qint64> slotId,
               FormDialog *dialog);
  void submit(FormReply reply);

  void setSelected(qint64 slotId, bool on);
  void selectAll();
  void selectWorkers();
  void clearSelection();
  const QSet<qint64> &selection() const { return m_values.selection; }
  QString roleChoice(qint64 slotId) const { return m_values.roles.value(slotId); }
  void setRoleChoice(qint64 slotId, const QString &role);

  QCheckBox *checkBox(qint64 slotId) const;
  Pick *rolePick(qint64 slotId) const;
  GrowingText *feedbackEdit(qint64 slotId) const;
  // Whether the agent's role and instructions show (only while it is ticked).
  bool detailsShown(qint64 slotId) const;

private:
  void sync();
  SendBackValues values() const;
  AppController *m_app;
  QString m_sid;
  QList<Slot> m_live;
  QList<qint64> m_workers;
  SendBackValues m_values;
  QHash<qint64, SendBackCard *> m_cards;
};
