#pragma once

// What the agent dialogs send: the request bodies built from the forms' values, and the checks
// that refuse a form before anything is sent. Plain functions, so that every rule is testable
// without a window.

#include "core/model/records_registry.h"
#include "core/model/records_team.h"
#include "ui/kit/widgets.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A request body, or the (translated) reason it is not sent.
struct FormBody {
  QJsonObject body;
  QString error;
  bool ok() const { return error.isEmpty(); }
};

// ---- add agent ----

struct AddAgentValues {
  QString type = QStringLiteral("claude");
  QString name, role, roleDescription, task, fileOwnership, model;
  QString effort;
  QString approvalMode = QStringLiteral("bypass");
  bool isolated = false;
  QString apiProviderId;
  QString claudeProviderId;   // "" is the Claude login
  QString cliId;
};

// The provider the form's rows show for the type: Claude's model source, the API provider, or none.
QString providerFor(const AddAgentValues &v);
// File-ownership patterns: split at ",", trimmed, blanks dropped.
QStringList ownershipPatterns(const QString &text);
FormBody addAgentBody(const QString &sessionId, const AddAgentValues &v, const QMap<QString, bool> &availability,
                      const QList<CliProfile> &clis);

// ---- agent settings ----

struct SettingsValues {
  QString model;
  QString tokenLimit;
  QString effort;
  QString approvalMode;
};

// The token-limit field's text for a stored limit: "" for none (below 1).
QString tokenLimitText(qint64 limit);
FormBody settingsBody(const QString &sessionId, const Slot &slot, const SettingsValues &v);

// ---- role ----

FormBody roleBody(const QString &sessionId, qint64 slotId, const QString &role, const QString &description);

// ---- send back ----

// ("", "Keep current role") and the four roles an agent can be sent back as; labels translated.
QList<PickItem> sendBackRoles();
// What the role pick starts at: the agent's role when it is one of the choices, else "" (keep).
QString sendBackRoleChoice(const QString &currentRole);
// Who is ticked at opening: the given agent when it is live; else (none given) the workers, or
// the first live agent when every live agent reviews.
QSet<qint64> initialSendBackSelection(const QList<Slot> &live, std::optional<qint64> slotId);
QList<qint64> sendBackWorkers(const QList<Slot> &live);

struct SendBackValues {
  QSet<qint64> selection;
  QHash<qint64, QString> roles;       // the picks' values; "" keeps the current role
  QHash<qint64, QString> feedback;    // the instructions as typed
};

// `stillLive` answers whether an agent is still live now (a later push may have released it).
FormBody sendBackBody(const QString &sessionId, const QList<Slot> &live, const SendBackValues &v,
                      const std::function<bool(qint64)> &stillLive = {});
