#pragma once

// Everything the person can do to one agent goes through agentAction, keyed by a short action
// key: the agent cards' buttons, the roster's "···" menu and the usage tab. Each call takes the
// session id when it starts and acts on it and on the slot it was given, whatever is selected
// by the time a dialog is answered.

#include "core/model/records_team.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class AppController;
class QWidget;
struct GlassDropdownItem;

// The action keys, in the order the menu and the cards know them.
const QStringList &agentActionKeys();

// Runs one action. `finished` (optional) runs once the action, its dialogs and its request have
// ended, whatever the outcome; an unknown key, a missing session or a cancelled dialog end it
// at once. A request already running for the same session, slot and key is not sent again.
void agentAction(QWidget *context, AppController *app, const QString &key, const Slot &slot,
                 std::function<void()> finished = {});
// The same for a session id taken earlier (when a menu opened): acts on that session.
void agentActionIn(QWidget *context, AppController *app, const QString &sid, const QString &key, const Slot &slot,
                   std::function<void()> finished = {});
void mergeWorkspaceAction(QWidget *context, AppController *app, const Slot &slot, std::function<void()> finished = {});
void removeWorkspaceAction(QWidget *context, AppController *app, const Slot &slot, std::function<void()> finished = {});
void mergeWorkspaceIn(QWidget *context, AppController *app, const QString &sid, const Slot &slot,
                      std::function<void()> finished = {});
void removeWorkspaceIn(QWidget *context, AppController *app, const QString &sid, const Slot &slot,
                       std::function<void()> finished = {});

// The ten entries of an agent's roster menu, translated.
QList<GlassDropdownItem> agentMenuItems(const Slot &slot);

// The requests of agent actions that are on their way, so that every view offering the same
// action shows it busy and a second press sends nothing.
class AgentActionTracker : public QObject
{
    Q_OBJECT
public:
    static AgentActionTracker &instance();
    static QString keyOf(const QString &sid, qint64 slotId, const QString &action);
    bool running(const QString &sid, qint64 slotId, const QString &action) const;
    // Marks a request as started; false when the same one is already running.
    bool begin(const QString &sid, qint64 slotId, const QString &action);
    void end(const QString &sid, qint64 slotId, const QString &action);

Q_SIGNALS:
    void changed();

private:
    AgentActionTracker() = default;
    QSet<QString> m_running;
};
