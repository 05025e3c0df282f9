#pragma once

// What the model rows of one agent show, decided from the dialog's values and the loaded
// provider and CLI lists alone, so that the rules are testable without a window.

#include "core/model/records_registry.h"
#include "ui/kit/widgets.h"

#include <QList>
#include <QString>
#include <QStringList>

struct ModelFieldsInput {
  QString agentType;
  QString effort;
  QString providerId;
  QString cliId;
  bool locked = false;
  // Whether the dialog gave these callbacks.
  bool hasOnProvider = false;
  bool hasOnCli = false;
  bool hasManageProviders = false;
  bool hasManageClis = false;
};

struct ModelFieldsPlan {
  // "CLI" row ("custom" only).
  bool cliRow = false;
  QList<PickItem> cliItems;          // empty: "No agent CLI configured"
  bool cliPickEnabled = false;
  bool manageClis = false;
  QString cliHelp;                   // translated; empty for none

  // "Model source" row ("claude" with a provider callback).
  bool sourceRow = false;
  QList<PickItem> sourceItems;       // the Claude login first
  bool sourcePickEnabled = false;
  QString sourceHelp;                // translated

  // "Provider" row ("api").
  bool providerRow = false;
  QList<PickItem> providerItems;     // empty: "No API provider yet"
  bool providerPickEnabled = false;

  // The Manage button of the source or provider row.
  bool manageProviders = false;

  // "Model" row.
  QStringList suggestions;
  QString modelHint;                 // English source text, or a provider's model name (`shownName`)
  QString modelHelp;                 // translated

  // "Effort" row: no levels means "not available for this agent".
  QStringList effortLevels;
  QList<PickItem> effortItems;       // "default" first, then one per level
};

// The provider whose models the Model row offers: for "api", and for "claude" on a chosen
// provider; none otherwise or when no provider has that id.
std::optional<ApiProvider> modelProvider(const ModelFieldsInput &in, const QList<ApiProvider> &providers);

ModelFieldsPlan planModelFields(const ModelFieldsInput &in, const QList<ApiProvider> &providers,
                                const QList<CliProfile> &clis);

// A CLI profile's pick label: name, " · vendor", " (not installed)" unless installed.
QString cliItemLabel(const CliProfile &profile);
// "installed" counts only when it is exactly true.
bool cliInstalled(const CliProfile &profile);
