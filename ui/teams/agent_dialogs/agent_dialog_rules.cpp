/*
 * Turns the agent dialogs' form values into JSON request bodies, or into a translated error that
 * refuses them. The add, settings and send-back builders stop at the first failing check with
 * `error` set and the body empty, so a caller tests ok() before posting; the role builder has no
 * such check. Typed text is trimmed here, while ids and picked values go out as given. The
 * send-back helpers also decide which agents that form ticks at opening and which role each pick
 * starts at. Nothing is kept between calls.
 */
#include "ui/teams/agent_dialogs/agent_dialog_rules.h"

#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/teams/fields/agent_tables.h"
#include "ui/teams/fields/model_fields_plan.h"
#include "ui/teams/fields/number_input.h"

#include <QJsonArray>

namespace {
// An id that is missing or not a JSON string reads as empty; a number is not converted to text.
QString idOf(const JsonRecord &r) {
  const QJsonValue v = r.value(QLatin1String("id"));
  return v.isString() ? v.toString() : QString();
}

QString textOf(const JsonRecord &r, const char *key) {
  const QJsonValue v = r.value(QLatin1String(key));
  return v.isString() ? v.toString() : QString();
}

// The effort goes out only where the form offers one: a level the Effort row lists.
bool effortOffered(const QString &type, const QString &providerId, const QString &effort) {
  // An empty level list contains nothing, so a type or provider without effort levels refuses any
  // effort.
  return effortLevelsFor(type, providerId).contains(effort);
}
} // namespace

QString providerFor(const AddAgentValues &v) {
  if (v.type == QLatin1String("claude"))
    return v.claudeProviderId;
  if (v.type == QLatin1String("api"))
    return v.apiProviderId;
  // Custom agents and the remaining CLI types have no provider, so their effort levels are looked
  // up with an empty one.
  return {};
}

QStringList ownershipPatterns(const QString &text) {
  QStringList out;
  for (const QString &piece : text.split(QLatin1Char(','))) {
    const QString t = piece.trimmed();
    if (!t.isEmpty())
      out << t;
  }
  return out;
}

// The common required texts are checked first, then what the type needs in order to run. Just one
// error is reported at a time, and the body is built after all checks have passed.
FormBody addAgentBody(const QString &sessionId, const AddAgentValues &v, const QMap<QString, bool> &availability,
                      const QList<CliProfile> &clis) {
  FormBody out;
  // Text made of spaces alone counts as missing, because the trimmed values are what goes out.
  if (v.name.trimmed().isEmpty() || v.role.trimmed().isEmpty() || v.task.trimmed().isEmpty()) {
    out.error = ::tr(QStringLiteral("Name, role and task are required"));
    return out;
  }
  const bool api = v.type == QLatin1String("api");
  const bool custom = v.type == QLatin1String("custom");
  // The api type cannot go out without a provider id. For claude an empty id is a valid choice, so
  // it has no such check.
  if (api && v.apiProviderId.isEmpty()) {
    out.error = ::tr(QStringLiteral("Add an API provider first (Manage providers…)"));
    return out;
  }
  if (custom) {
    // A custom agent is checked against its own profile; `availability` is read for the types that
    // are neither custom nor api.
    const CliProfile *profile = nullptr;
    for (const CliProfile &c : clis)
      if (idOf(c) == v.cliId) {
        profile = &c;
        break;
      }
    // Also reached when the picked id is not in `clis`, not just when nothing was picked.
    if (!profile) {
      out.error = ::tr(QStringLiteral("Pick which CLI to run (Manage CLIs…)"));
      return out;
    }
    if (!cliInstalled(*profile)) {
      // The message names the profile's install text when it has one, else its command, so the
      // hint after "Install:" is not blank for a profile that has just a command.
      const QString cmd = profile->install().isEmpty() ? profile->command() : profile->install();
      out.error = ::tr(QStringLiteral("{name} is not installed. Install: {cmd}"),
                       {{QStringLiteral("name"), inlineName(profile->name())}, {QStringLiteral("cmd"), cmd}});
      return out;
    }
  } else if (!api && availability.value(v.type, true) == false) {
    // A type absent from `availability` counts as installed, since the lookup defaults to true; an
    // explicit false is needed to refuse the form.
    out.error = ::tr(QStringLiteral("{type} CLI is not installed on this machine"), {{QStringLiteral("type"), v.type}});
    return out;
  }

  QJsonObject b;
  b.insert(QStringLiteral("session_id"), sessionId);
  b.insert(QStringLiteral("agent_type"), v.type);
  b.insert(QStringLiteral("name"), v.name.trimmed());
  b.insert(QStringLiteral("role"), v.role.trimmed());
  b.insert(QStringLiteral("role_description"), v.roleDescription.trimmed());
  b.insert(QStringLiteral("initial_task"), v.task.trimmed());
  b.insert(QStringLiteral("file_ownership"), QJsonArray::fromStringList(ownershipPatterns(v.fileOwnership)));
  b.insert(QStringLiteral("model"), v.model.trimmed());
  b.insert(QStringLiteral("approval_mode"), v.approvalMode);
  // An effort that the current type and provider do not list is left out without refusing the
  // form.
  if (!v.effort.isEmpty() && effortOffered(v.type, providerFor(v), v.effort))
    b.insert(QStringLiteral("effort"), v.effort);
  // The provider key is present for api, and for claude when a model source other than the login
  // is picked. Other types omit it even if a provider id is still set in the values.
  if (api)
    b.insert(QStringLiteral("provider"), v.apiProviderId);
  else if (v.type == QLatin1String("claude") && !v.claudeProviderId.isEmpty())
    b.insert(QStringLiteral("provider"), v.claudeProviderId);
  if (custom)
    b.insert(QStringLiteral("cli"), v.cliId);
  // The key is left out, not sent as false, when the agent is not isolated.
  if (v.isolated)
    b.insert(QStringLiteral("isolated"), true);
  out.body = b;
  return out;
}

// The number is written without group separators: 200000 gives "200000", while 0 and -1 give "".
QString tokenLimitText(qint64 limit) { return limit >= 1 ? QString::number(limit) : QString(); }

FormBody settingsBody(const QString &sessionId, const Slot &slot, const SettingsValues &v) {
  FormBody out;
  const NumberInput limit = parseNumberInput(v.tokenLimit);
  if (!limit.valid()) {
    out.error = numberInputError(::tr(QStringLiteral("Token limit")));
    return out;
  }
  // A slot without a usable agent_type is treated as claude. The type serves to look up the effort
  // levels below and is not sent.
  const QString type = textOf(slot, "agent_type").isEmpty() ? QStringLiteral("claude") : textOf(slot, "agent_type");
  QJsonObject b;
  b.insert(QStringLiteral("session_id"), sessionId);
  b.insert(QStringLiteral("slot_id"), slot.id());
  b.insert(QStringLiteral("model"), v.model.trimmed());
  b.insert(QStringLiteral("approval_mode"), v.approvalMode);
  // A valid input that holds no number goes out as an explicit null, so the key is present in
  // every body built here.
  b.insert(QStringLiteral("token_limit"), limit.value ? QJsonValue(*limit.value) : QJsonValue(QJsonValue::Null));
  // Where the Effort row says "not available", nothing is sent: the stored value stays the backend's.
  const QStringList levels = effortLevelsFor(type, slot.settings().providerId);
  // Once the type has levels, the effort goes out as it stands, empty included; addAgentBody
  // instead omits an empty or unlisted one.
  if (!levels.isEmpty())
    b.insert(QStringLiteral("effort"), v.effort);
  out.body = b;
  return out;
}

// An empty role or description goes out as "", and the result is ok() for any input.
FormBody roleBody(const QString &sessionId, qint64 slotId, const QString &role, const QString &description) {
  FormBody out;
  out.body = {{QStringLiteral("session_id"), sessionId},
              {QStringLiteral("slot_id"), slotId},
              {QStringLiteral("role"), role.trimmed()},
              {QStringLiteral("role_description"), description.trimmed()}};
  return out;
}

// The values are the untranslated role names that go into the request and that sendBackRoleChoice
// compares with the agent's role, so translating them would break both.
QList<PickItem> sendBackRoles() {
  return {{QString(), ::tr(QStringLiteral("Keep current role"))},
          {QStringLiteral("Worker"), ::tr(QStringLiteral("Worker (writes and builds)"))},
          {QStringLiteral("Code Reviewer"), ::tr(QStringLiteral("Code Reviewer (code and science review)"))},
          {QStringLiteral("Reviewer"), ::tr(QStringLiteral("Reviewer (peer review)"))},
          {QStringLiteral("QA Engineer"), ::tr(QStringLiteral("QA Engineer (verification)"))}};
}

// The match is exact, case included: "Worker" returns "Worker", while "worker" or "Lead" returns
// "", which later sends no role.
QString sendBackRoleChoice(const QString &currentRole) {
  for (const PickItem &i : sendBackRoles())
    if (!i.value.toString().isEmpty() && i.value.toString() == currentRole)
      return currentRole;
  return {};
}

QList<qint64> sendBackWorkers(const QList<Slot> &live) {
  QList<qint64> out;
  for (const Slot &s : live)
    if (!s.isReviewer())
      out << s.id();
  return out;
}

// With workers 3 and 7 and reviewer 5 live, slotId 5 gives {5}, slotId 9 gives {}, and no slotId
// gives {3, 7}. With reviewer 5 alone live and no slotId, the result is {5}.
QSet<qint64> initialSendBackSelection(const QList<Slot> &live, std::optional<qint64> slotId) {
  if (slotId) {
    // An agent that is not live cannot be sent back; nothing is ticked for the person instead.
    for (const Slot &s : live)
      if (s.id() == *slotId)
        return {*slotId};
    return {};
  }
  const QList<qint64> workers = sendBackWorkers(live);
  if (!workers.isEmpty())
    return QSet<qint64>(workers.begin(), workers.end());
  if (!live.isEmpty())
    return {live.first().id()};
  return {};
}

// The batch goes out whole or not at all: the first chosen agent that fails a check refuses it,
// and the assignments gathered so far are dropped.
FormBody sendBackBody(const QString &sessionId, const QList<Slot> &live, const SendBackValues &v,
                      const std::function<bool(qint64)> &stillLive) {
  FormBody out;
  // These pointers refer into `live`, which must stay unchanged during the call. Walking `live`
  // instead of the selection set gives a fixed order, and drops selected ids that are not in the
  // list.
  QList<const Slot *> chosen;
  for (const Slot &s : live)
    if (v.selection.contains(s.id()))
      chosen << &s;
  if (chosen.isEmpty()) {
    out.error = ::tr(QStringLiteral("Please select at least one agent to send back"));
    return out;
  }
  QJsonArray assignments;
  for (const Slot *s : chosen) {
    // An empty `stillLive` skips this test, as it does by default.
    if (stillLive && !stillLive(s->id())) {
      out.error = ::tr(QStringLiteral("{name} was released meanwhile; untick it to send back the others"),
                       {{QStringLiteral("name"), inlineName(s->name())}});
      return out;
    }
    // An id without an entry yields "", so missing and blank instructions are refused alike.
    const QString feedback = v.feedback.value(s->id()).trimmed();
    if (feedback.isEmpty()) {
      out.error = ::tr(QStringLiteral("Please write instructions for {name}"), {{QStringLiteral("name"), inlineName(s->name())}});
      return out;
    }
    QJsonObject a{{QStringLiteral("slot_id"), s->id()}};
    const QString role = v.roles.value(s->id());
    // An empty role means keep the current one, so the key is left out.
    if (!role.isEmpty())
      a.insert(QStringLiteral("role"), role);
    a.insert(QStringLiteral("feedback"), feedback);
    assignments.append(a);
  }
  out.body = {{QStringLiteral("session_id"), sessionId}, {QStringLiteral("assignments"), assignments}};
  return out;
}
