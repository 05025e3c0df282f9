#pragma once

// The rules of the model provider registry as plain functions: the presets, filling the form
// from a provider or a preset, the request bodies and what a row says.

#include "core/model/records_registry.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct ProviderPreset {
    QString name; // English; shown through ::tr
    QString baseUrl;
    QString anthropicUrl;
    QString defaultModel;
};

// The well-known services offered as one-click starting points, in the order shown.
const QList<ProviderPreset> &providerPresets();

// What the provider form holds between opening and closing the dialog.
struct ProviderForm {
    QString id;            // "" for a new provider
    QString keyHint;       // the saved key's hint, "" when none
    QString savedBaseUrl;  // the address the saved key belongs to ("" for a new provider)
    QStringList suggestions;
    QString name, baseUrl, anthropicUrl, apiKey, defaultModel, inputPrice, outputPrice, contextTokens, extraBody;

    bool operator==(const ProviderForm &) const = default;
};

// The form of an edit: the provider's values, an empty key field, and the preset's
// Anthropic-compatible address when the provider has none and its base URL is a preset's.
ProviderForm providerFormFor(const ApiProvider &p);
// The form of a preset pick: a new provider with the preset's four values.
ProviderForm providerFormFor(const ProviderPreset &preset);

// The Anthropic-compatible address of the first preset whose base URL equals this one (both
// trimmed and without trailing "/", compared exactly), else "".
QString presetAnthropicUrlFor(const QString &baseUrl);

// A number field as sent: the trimmed text as a number, JSON null when empty. The save checks
// the fields first (providerNumberProblem), so text that is no number never gets this far; it
// too would go as null.
QJsonValue numberField(const QString &text);
// The number fields of the form, in the order shown.
enum class ProviderNumber { InputPrice, OutputPrice, ContextWindow };
// The first number field that holds text which is not a plain number ("50k", "-5", "abc");
// none when each is a number or empty. The same rule as every other number field.
std::optional<ProviderNumber> providerNumberProblem(const ProviderForm &f);
// The message for that field, naming it.
QString providerNumberError(ProviderNumber field);
// A JSON number written back into a field (64000, 0.27); "" for anything else.
QString numberText(const QJsonValue &v);

QJsonObject providerSaveBody(const ProviderForm &f);
QJsonObject providerModelsBody(const ProviderForm &f);

// Whether two base URLs name the same endpoint: scheme and host ignoring case, the port
// (default ports filled in) and the path without trailing "/".
bool sameEndpoint(const QString &a, const QString &b);
// Whether sending the form with an empty key would let the backend apply the saved key to an
// address other than the one it was saved for.
bool savedKeyWouldMove(const ProviderForm &f);

// The key hint as shown: a hint that looks like a whole key is cut to its first three and
// last four characters, so that no key is ever shown in the clear.
QString maskedKeyHint(const QString &hint);

// The row's second line: key hint, default model, model count, "Claude Code ready".
QString providerSubtitle(const ApiProvider &p);
