/*
 * Turns the dialog's values and the loaded lists into one plan: which rows appear, what they offer
 * and which controls respond. planModelFields works through the rows by agent type; the provider
 * found by modelProvider is looked up once and then steers the source help, the model suggestions
 * and the hint. Nothing is kept between calls and the inputs are only read, so a changed input
 * needs a new plan.
 */
#include "ui/teams/fields/model_fields_plan.h"

#include "core/text/format.h"
#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"
#include "ui/teams/fields/agent_tables.h"

namespace {
bool isType(const ModelFieldsInput &in, const char *type) { return in.agentType == QLatin1String(type); }

// An id that is missing or is not a string reads as empty.
QString idOf(const JsonRecord &r) {
  const QJsonValue v = r.value(QLatin1String("id"));
  return v.isString() ? v.toString() : QString();
}

// Returns a copy, so the result does not depend on the list staying alive. With duplicate ids the
// first profile wins.
std::optional<CliProfile> cliWithId(const QList<CliProfile> &clis, const QString &id) {
  for (const CliProfile &c : clis)
    if (idOf(c) == id)
      return c;
  return std::nullopt;
}

std::optional<ApiProvider> providerWithId(const QList<ApiProvider> &providers, const QString &id) {
  for (const ApiProvider &p : providers)
    if (p.id() == id)
      return p;
  return std::nullopt;
}

bool hasAnthropicUrl(const ApiProvider &p) {
  const QJsonValue v = p.value(QLatin1String("anthropic_base_url"));
  return v.isString() && !v.toString().isEmpty();
}

QString textOf(const JsonRecord &r, const char *key) {
  const QJsonValue v = r.value(QLatin1String(key));
  return v.isString() ? v.toString() : QString();
}
} // namespace

// A missing value, the string "true" or the number 1 all count as not installed.
bool cliInstalled(const CliProfile &profile) { return profile.value(QLatin1String("installed")) == QJsonValue(true); }

QString cliItemLabel(const CliProfile &profile) {
  QString label = listedName(profile.name());
  const QString vendor = textOf(profile, "vendor");
  if (!vendor.isEmpty())
    label += QStringLiteral(" · ") + listedName(vendor);
  if (!cliInstalled(profile))
    label += ::tr(QStringLiteral(" (not installed)"));
  return label;
}

std::optional<ApiProvider> modelProvider(const ModelFieldsInput &in, const QList<ApiProvider> &providers) {
  // For "claude" an empty id means the person's own login, so no lookup is made; an "api" agent is
  // always looked up.
  if (isType(in, "api") || (isType(in, "claude") && !in.providerId.isEmpty()))
    return providerWithId(providers, in.providerId);
  return std::nullopt;
}

ModelFieldsPlan planModelFields(const ModelFieldsInput &in, const QList<ApiProvider> &providers,
                                const QList<CliProfile> &clis) {
  ModelFieldsPlan plan;
  const bool unlocked = !in.locked;

  if (isType(in, "custom")) {
    plan.cliRow = true;
    for (const CliProfile &c : clis)
      plan.cliItems.append({idOf(c), cliItemLabel(c)});
    // A locked dialog still shows the row and its items; only picking and managing are switched
    // off.
    plan.cliPickEnabled = unlocked && in.hasOnCli;
    plan.manageClis = unlocked && in.hasManageClis;
    // When the id matches no profile the help stays empty.
    if (const auto chosen = cliWithId(clis, in.cliId)) {
      if (cliInstalled(*chosen)) {
        plan.cliHelp = ::tr(QStringLiteral(
            "Runs one turn per message (it ends its turn and is started again when a message arrives)."));
      } else {
        // Without an install text the command itself is shown, so the message still names
        // something to look for.
        const QString cmd = chosen->install().isEmpty() ? chosen->command() : chosen->install();
        plan.cliHelp = ::tr(QStringLiteral("Not installed. Install: {cmd}"), {{QStringLiteral("cmd"), cmd}});
      }
    }
  }

  const std::optional<ApiProvider> provider = modelProvider(in, providers);

  if (isType(in, "claude") && in.hasOnProvider) {
    plan.sourceRow = true;
    plan.sourceItems.append({QString(), ::tr(QStringLiteral("Anthropic (your Claude login)"))});
    for (const ApiProvider &p : providers)
      if (hasAnthropicUrl(p))
        plan.sourceItems.append({p.id(), listedName(p.name())});
    // The callback needs no second check here, because the row exists only when it was given.
    plan.sourcePickEnabled = unlocked;
    plan.manageProviders = unlocked && in.hasManageProviders;
    plan.sourceHelp =
        provider ? ::tr(QStringLiteral("Claude Code with its own tools, on {name}'s models."),
                        {{QStringLiteral("name"), inlineName(provider->name())}})
                 : ::tr(QStringLiteral("Or run Claude Code on DeepSeek, Kimi, GLM, Qwen, MiniMax… (a model provider "
                                       "with an Anthropic-compatible URL)."));
  }

  if (isType(in, "api")) {
    plan.providerRow = true;
    for (const ApiProvider &p : providers)
      plan.providerItems.append({p.id(), listedName(p.name())});
    plan.providerPickEnabled = unlocked && in.hasOnProvider;
    plan.manageProviders = unlocked && in.hasManageProviders;
  }

  // An "api" agent whose provider is not found gets an empty list here; it must not fall through
  // to the built-in aliases.
  if (isType(in, "api") || provider)
    plan.suggestions = provider ? provider->models() : QStringList();
  else if (isType(in, "custom"))
    plan.suggestions = [&] {
      const auto c = cliWithId(clis, in.cliId);
      return c ? c->models() : QStringList();
    }();
  else
    plan.suggestions = modelAliases(in.agentType);

  // A "claude" agent on its own login shows "default". With a provider the hint is its
  // default_model, or "model name" if that is empty.
  if (!provider && !isType(in, "api")) {
    plan.modelHint = QStringLiteral("default");
  } else {
    const QString def = provider ? textOf(*provider, "default_model") : QString();
    plan.modelHint = def.isEmpty() ? QStringLiteral("model name") : shownName(def);
  }

  if (isType(in, "custom"))
    plan.modelHelp = ::tr(QStringLiteral("Passed to the CLI as its model option. Applies when the agent next starts."));
  else if (isType(in, "api"))
    plan.modelHelp = ::tr(QStringLiteral("Applies to a running agent from its next step."));
  else
    plan.modelHelp = ::tr(QStringLiteral("An alias (opus, sonnet…) or a full model name.")) +
                     (unattendedType(in.agentType) ? ::tr(QStringLiteral(" Applies when the agent next starts."))
                                                   : ::tr(QStringLiteral(" Applies to a running agent within seconds.")));

  // The "default" item carries an empty value and is added only when there are levels, so two
  // levels give three items and none gives an empty list.
  plan.effortLevels = effortLevelsFor(in.agentType, in.providerId);
  if (!plan.effortLevels.isEmpty()) {
    plan.effortItems.append({QString(), ::tr(QStringLiteral("default"))});
    for (const QString &level : plan.effortLevels)
      plan.effortItems.append({level, ::tr(level)});
  }
  return plan;
}
